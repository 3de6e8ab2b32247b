/*
 * Percent-encodes bytes by encode set, percent-decodes text, and repairs invalid UTF-8. Encoding
 * tests each byte on its own and writes it raw or as upper-case "%XX". Decoding turns each '%'
 * followed by two hex digits into one byte and copies everything else.
 */
#include "norva/url/percent.hpp"

#include "norva/base/utf8.hpp"
#include "norva/url/url.hpp"

namespace norva {
namespace url_detail {

// C0Control holds only bytes below 0x20 or above 0x7E, which every set contains. SpecialQuery and
// Path each add bytes to Query, and Userinfo adds bytes to Path.
bool in_encode_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return in_encode_set(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
      return in_encode_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return in_encode_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= ']') || c == '|';
  }
  return true;
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!in_encode_set(c, set)) {
    out += static_cast<char>(c);
    return;
  }
  // Two upper-case hex digits per byte: a space in the Path set gives "%20", and the byte 0xC3
  // gives "%C3".
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

std::string encode(std::string_view input, EncodeSet set) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) append_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

}  // namespace url_detail

namespace {

// Callers pass only hex digits; OR with 0x20 folds 'A' to 'F' onto 'a' to 'f'.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    auto c = static_cast<unsigned char>(input[i]);
    // A '%' decodes only with two hex digits after it. "%4" and "%zz" stay as typed, and "%41b"
    // gives "Ab". The result may hold any byte, including invalid UTF-8.
    if (c == '%' && i + 2 < input.size() && url_detail::is_ascii_hex(static_cast<unsigned char>(input[i + 1])) &&
        url_detail::is_ascii_hex(static_cast<unsigned char>(input[i + 2]))) {
      out += static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                               hex_value(static_cast<unsigned char>(input[i + 2])));
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Copies valid UTF-8 sequences and writes U+FFFD for each invalid one, advancing by the step's
// length either way.
std::string utf8_with_replacement(std::string_view s) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Utf8Step step = utf8_step(s, i);
    if (step.valid) {
      out.append(s.substr(i, step.length));
    } else {
      out += kReplacement;
    }
    i += step.length;
  }
  return out;
}

}  // namespace norva
