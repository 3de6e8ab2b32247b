/*
 * Checks a JSON text in one pass without building a value and without recursion: Scanner keeps one
 * bool per open container, so nesting costs a bit per level rather than stack. check_json_text
 * skips a byte order mark, runs the scanner, and turns its failure offset and Boost.JSON error
 * into a message. The other public functions then walk spans that check_json_text accepted. They
 * do not check bounds or escapes again, so passing them unchecked text reads past its end.
 */
#include "norva/ipc/json_scan.hpp"

#include "norva/base/utf8.hpp"

#include <boost/json/error.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <algorithm>

namespace norva {
namespace {

namespace bj = boost::json;

// Only JSON's four whitespace bytes, not the locale's idea of space.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// -1 marks a non-hex byte; hex4 turns it into expected_hex_digit, while hex4_at assumes it never
// occurs.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// at is an offset into the text after any byte order mark; check_json_text adds the skipped bytes
// back.
struct Failure {
  std::size_t at;
  bj::error error;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  // The span of the one value, or where and why the text is no JSON.
  std::expected<std::string_view, Failure> run() {
    skip_space();
    // The span starts after leading space, and end is taken before trailing space, so the returned
    // value is trimmed on both sides.
    std::size_t begin = i_;
    for (;;) {
      if (auto f = value()) return std::unexpected(*f);
      // After a value: the rest of its container, closing as many as end here.
      for (;;) {
        // An empty stack means the top-level value is done; anything but whitespace after it is
        // extra_data, e.g. "1 2" fails at byte 2.
        if (open_.empty()) {
          std::size_t end = i_;
          skip_space();
          if (i_ != s_.size()) return std::unexpected(Failure{i_, bj::error::extra_data});
          return s_.substr(begin, end - begin);
        }
        skip_space();
        if (i_ == s_.size()) return std::unexpected(Failure{i_, bj::error::incomplete});
        const bool in_object = open_.back();
        const char c = s_[i_];
        // Only the innermost container's own closer is taken: "[1}" fails with syntax at the
        // brace.
        if (c == (in_object ? '}' : ']')) {
          ++i_;
          open_.pop_back();
          continue;
        }
        if (c != ',') return std::unexpected(Failure{i_, bj::error::syntax});
        ++i_;
        // In an object a comma must be followed by a key and colon before the next value; in an
        // array the loop goes straight back to value(), where "[1,]" meets ']' and fails with
        // syntax.
        if (in_object) {
          if (auto f = member_key()) return std::unexpected(*f);
        }
        break;
      }
    }
  }

 private:
  void skip_space() {
    while (i_ < s_.size() && is_space(s_[i_])) ++i_;
  }

  std::optional<Failure> fail(bj::error e) const { return Failure{i_, e}; }

  // One value; a container is opened and left for run() to continue.
  std::optional<Failure> value() {
    for (;;) {
      skip_space();
      if (i_ == s_.size()) return fail(bj::error::incomplete);
      const char c = s_[i_];
      if (c == '{' || c == '[') {
        ++i_;
        skip_space();
        // An empty container is closed at once and never pushed, since it has no element for run()
        // to continue after.
        if (i_ < s_.size() && s_[i_] == (c == '{' ? '}' : ']')) {
          ++i_;
          return std::nullopt;
        }
        open_.push_back(c == '{');
        if (c == '{') {
          // Space was already skipped, so member_key need not skip it again.
          if (auto f = member_key(false)) return f;
        }
        // The first element may open another container in turn, so "[[[" pushes three entries with
        // no recursion.
        continue;  // the first element
      }
      if (c == '"') return string();
      if (c == 't') return literal("true");
      if (c == 'f') return literal("false");
      if (c == 'n') return literal("null");
      if (c == '-' || is_digit(c)) return number();
      return fail(bj::error::syntax);
    }
  }

  // A key and its colon; the value follows.
  std::optional<Failure> member_key(bool space = true) {
    if (space) skip_space();
    if (i_ == s_.size()) return fail(bj::error::incomplete);
    if (s_[i_] != '"') return fail(bj::error::syntax);
    if (auto f = string()) return f;
    skip_space();
    if (i_ == s_.size()) return fail(bj::error::incomplete);
    if (s_[i_] != ':') return fail(bj::error::syntax);
    ++i_;
    return std::nullopt;
  }

  // Byte by byte: "tru" at the end is incomplete, "trux" is syntax; what follows the word is
  // judged by run().
  std::optional<Failure> literal(std::string_view word) {
    for (char w : word) {
      if (i_ == s_.size()) return fail(bj::error::incomplete);
      if (s_[i_] != w) return fail(bj::error::syntax);
      ++i_;
    }
    return std::nullopt;
  }

  // At least one digit is required, so "1." and "-" fail here.
  std::optional<Failure> digits() {
    if (i_ == s_.size()) return fail(bj::error::incomplete);
    if (!is_digit(s_[i_])) return fail(bj::error::syntax);
    while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
    return std::nullopt;
  }

  std::optional<Failure> number() {
    const std::size_t begin = i_;
    if (s_[i_] == '-') ++i_;
    if (i_ == s_.size()) return fail(bj::error::incomplete);
    const std::size_t int_begin = i_;
    // A leading zero is taken alone, so in "01" the scanner stops after the 0 and run() rejects
    // the 1 as extra_data at byte 1.
    if (s_[i_] == '0') {
      ++i_;
    } else if (auto f = digits()) {
      return f;
    }
    const std::size_t int_digits = i_ - int_begin;
    bool integral = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      integral = false;
      if (auto f = digits()) return f;
    }
    long long exponent = 0;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      integral = false;
      bool negative = false;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) negative = s_[i_++] == '-';
      if (i_ == s_.size()) return fail(bj::error::incomplete);
      if (!is_digit(s_[i_])) return fail(bj::error::syntax);
      while (i_ < s_.size() && is_digit(s_[i_])) {
        // The exponent is held within INT_MAX, so adding it to the digit count below cannot
        // overflow a long long.
        if (exponent > INT_MAX / 10 || (exponent == INT_MAX / 10 && s_[i_] - '0' > INT_MAX % 10)) {
          return fail(bj::error::exponent_overflow);
        }
        exponent = exponent * 10 + (s_[i_++] - '0');
      }
      if (negative) exponent = -exponent;
    }
    // Only a number that may pass the largest double is read: no JSON
    // value is infinite. An integer that fits 64 bits is never one.
    const bool may_overflow = integral ? int_digits > 19 : static_cast<long long>(int_digits) + exponent > 308;
    // 19 digits always fit 64 bits (the unsigned maximum has 20), so only longer integers are
    // tried. For others, digits before the point plus the exponent above 308 may pass the largest
    // double: "1.5e308" gives 309 and strtod finds it finite, while "2e308" is infinite and fails.
    if (may_overflow) {
      // The C locale makes '.' the decimal point whatever the process locale is; it is created
      // once and kept.
      static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
      // strtod_l needs a terminated string, and the view into the text has none.
      std::string copy(s_.substr(begin, i_ - begin));
      if (!std::isfinite(strtod_l(copy.c_str(), nullptr, c_locale))) return fail(bj::error::exponent_overflow);
    }
    return std::nullopt;
  }

  // Four hex digits, most significant first: "00e9" gives 0xE9.
  std::optional<Failure> hex4(unsigned& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ == s_.size()) return fail(bj::error::incomplete);
      int h = hex_value(s_[i_]);
      if (h < 0) return fail(bj::error::expected_hex_digit);
      out = out * 16 + static_cast<unsigned>(h);
      ++i_;
    }
    return std::nullopt;
  }

  std::optional<Failure> string() {
    ++i_;  // the opening quotation mark
    for (;;) {
      if (i_ == s_.size()) return fail(bj::error::incomplete);
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return std::nullopt;
      }
      // Raw control bytes must be escaped inside a JSON string.
      if (c < 0x20) return fail(bj::error::syntax);
      if (c == '\\') {
        ++i_;
        if (i_ == s_.size()) return fail(bj::error::incomplete);
        const char e = s_[i_];
        if (e != 'u') {
          if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') {
            return fail(bj::error::syntax);
          }
          ++i_;
          continue;
        }
        ++i_;
        unsigned unit = 0;
        if (auto f = hex4(unit)) return f;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(bj::error::illegal_leading_surrogate);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (i_ == s_.size()) return fail(bj::error::incomplete);
          if (s_[i_] != '\\') return fail(bj::error::syntax);
          ++i_;
          if (i_ == s_.size()) return fail(bj::error::incomplete);
          if (s_[i_] != 'u') return fail(bj::error::syntax);
          ++i_;
          if (auto f = hex4(unit)) return f;
          if (unit < 0xDC00 || unit > 0xDFFF) return fail(bj::error::illegal_trailing_surrogate);
        }
        continue;
      }
      // ASCII is one byte; anything higher must be a well-formed UTF-8 sequence.
      if (c < 0x80) {
        ++i_;
        continue;
      }
      if (auto f = utf8_sequence()) return f;
    }
  }

  // One character of two to four bytes, as UTF-8 allows it.
  std::optional<Failure> utf8_sequence() {
    Utf8Step step = utf8_step(s_, i_);
    if (!step.valid) {
      // An invalid sequence whose length runs exactly to the end of the text is reported as
      // incomplete rather than syntax, with the offset moved to the end.
      if (i_ + step.length == s_.size() && step.length > 1) {
        i_ = s_.size();
        return fail(bj::error::incomplete);
      }
      return fail(bj::error::syntax);
    }
    i_ += step.length;
    return std::nullopt;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<bool> open_;  // per open container: an object (true) or an array
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The end of the string token that starts at `at`, just past its closing mark.
std::size_t string_end(std::string_view s, std::size_t at) {
  for (std::size_t i = at + 1;; ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
}

// The end of the value that starts at `at` in a text already checked.
std::size_t value_end(std::string_view s, std::size_t at) {
  // depth counts open containers. A string is jumped over whole, and a top-level string or scalar
  // ends the loop after one step. For "12, " from 0 the scalar scan stops at the comma and 2 is
  // returned.
  std::size_t depth = 0;
  std::size_t i = at;
  do {
    const char c = s[i];
    if (c == '"') {
      i = string_end(s, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    ++i;
    if (depth == 0 && c != '{' && c != '[' && c != '}' && c != ']') {
      // A scalar: up to the next delimiter.
      while (i < s.size() && !is_space(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
    }
  } while (depth != 0);
  return i;
}

std::size_t skip_space(std::string_view s, std::size_t i) {
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}

// Encodes a code point as UTF-8: 0xE9 gives 0xC3 0xA9.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// No digit is validated; the scanner already did.
unsigned hex4_at(std::string_view s, std::size_t i) {
  unsigned v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = v * 16 + static_cast<unsigned>(hex_value(s[i + k]));
  return v;
}

}  // namespace

std::expected<std::string_view, std::string> check_json_text(std::string_view text) {
  // With a byte order mark, scanning starts after it, and the error offset gets the three bytes
  // added back so it names a byte of the caller's text.
  std::size_t skipped = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  auto value = Scanner(text.substr(skipped)).run();
  if (value) return *value;
  return std::unexpected("JSON parse error at byte " + std::to_string(skipped + value.error().at) + ": " +
                         boost::system::error_code(value.error().error).message());
}

JsonKind json_kind(std::string_view value) {
  // The first byte decides, since accepted spans are trimmed and never empty; '-' and digits fall
  // to Number.
  switch (value.front()) {
    case '{': return JsonKind::Object;
    case '[': return JsonKind::Array;
    case '"': return JsonKind::String;
    case 't':
    case 'f': return JsonKind::Bool;
    case 'n': return JsonKind::Null;
    default: return JsonKind::Number;
  }
}

std::size_t json_depth(std::string_view value) {
  std::size_t depth = 0, deepest = 0;
  // Brackets inside strings are jumped over with the strings; "[{}]" gives 2. The index is set one
  // short of the string's end because the loop adds one.
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      i = string_end(value, i) - 1;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

std::string json_string_text(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  // The quotation marks at both ends are left out.
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    const char c = value[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    const char e = value[++i];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        unsigned cp = hex4_at(value, i + 1);
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4_at(value, i + 3) - 0xDC00);
          i += 6;
        }
        append_utf8(out, cp);
        break;
      }
      default: out += e;  // the quotation mark, the reverse solidus, the solidus
    }
  }
  return out;
}

std::vector<JsonMember> json_members(std::string_view object, const std::function<bool(std::string_view key)>& wanted) {
  std::vector<JsonMember> members;
  // Starts past the opening brace; the object must be a checked object span.
  std::size_t i = skip_space(object, 1);
  while (object[i] != '}') {
    std::size_t key_end = string_end(object, i);
    std::string key = json_string_text(object.substr(i, key_end - i));
    // The only byte between the key's trailing space and the value is the colon, stepped over
    // here.
    i = skip_space(object, key_end) + 1;  // past the colon
    i = skip_space(object, i);
    std::size_t end = value_end(object, i);
    // The key is decoded before wanted sees it. Values are views into object, valid only while its
    // text lives, and each repeated key yields its own member.
    if (!wanted || wanted(key)) members.push_back({std::move(key), object.substr(i, end - i)});
    i = skip_space(object, end);
    if (object[i] == ',') i = skip_space(object, i + 1);
  }
  return members;
}

}  // namespace norva
