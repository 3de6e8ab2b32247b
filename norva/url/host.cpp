// The URL standard's host parser: IPv6 in brackets, opaque hosts for
// non-special schemes, and domains taken to ASCII by UTS #46 (through ICU,
// the library the web engine itself uses for this) and then read as IPv4
// when they end in a number.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <unicode/uidna.h>

#include "norva/url/percent.hpp"
#include "norva/url/url.hpp"

namespace norva {
namespace {

using namespace url_detail;

// The bytes the URL standard forbids in every host; opaque hosts are checked against this set
// alone, so a '%' passes there and its escapes are kept.
bool is_forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Domains also forbid C0 controls, DEL and '%'. The check runs on the ASCII result, after
// percent-decoding, so "%2541" decodes once to "%41" and then fails here.
bool is_forbidden_domain_char(unsigned char c) {
  return is_forbidden_host_char(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// ---- IPv6 ----

std::expected<std::array<std::uint16_t, 8>, std::string> parse_ipv6(std::string_view in) {
  // Fills eight 16-bit pieces from the bracket-stripped text: piece is the next index to fill and
  // compress the index just after a "::". Hex groups fill one piece each and a dotted tail fills
  // two. Every malformed input yields the same error.
  auto fail = [] { return std::unexpected(std::string("invalid IPv6 address")); };
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // at returns -1 past the end, so each test on at(p) is also an end-of-input test.
  auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };

  // A leading ':' is legal only as "::". Both colons are consumed, and compress records piece 1,
  // which leaves the zero piece 0 in place.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail();
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    // A ninth group, as in "1:2:3:4:5:6:7:8:9", fails here.
    if (piece == 8) return fail();
    if (at(p) == ':') {
      // A second "::" fails.
      if (compress) return fail();
      ++p;
      // The "::" claims a zero piece of its own. So "1:2:3:4:5:6:7::" is accepted with a zero last
      // piece, and a ':' after eight groups fails at the piece check.
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    // Reads at most four hex digits; a fifth digit is left unread and then fails below as an
    // unexpected character.
    while (length < 4 && at(p) != -1 && is_ascii_hex(static_cast<unsigned char>(at(p)))) {
      // OR with 0x20 lowers hex letters and leaves digits unchanged.
      int c = at(p) | 0x20;
      value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
      ++p;
      ++length;
    }
    // A dot means the group just read was really the first IPv4 number. p rewinds over that group
    // to reread it as decimal, and the four numbers must still fit in two pieces.
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return fail();
      p -= length;
      if (piece > 6) return fail();
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail();
          }
        }
        if (at(p) == -1 || !is_ascii_digit(static_cast<unsigned char>(at(p)))) return fail();
        while (at(p) != -1 && is_ascii_digit(static_cast<unsigned char>(at(p)))) {
          int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return fail();
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return fail();
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail();
      // The dotted tail must end the address.
      break;
    }
    // A ':' after a group needs more text after it, so "1::2:" fails.
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return fail();
    } else if (at(p) != -1) {
      return fail();
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  // Pieces after the "::" move to the end, last first, and zeros swap into the gap. "1::2" reads
  // as [1,0,2,0,0,0,0,0] with compress 2 and piece 3. Its one swap gives [1,0,0,0,0,0,0,2].
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail();
  }
  return address;
}

// Writes lower-case hex without leading zeros, inside brackets.
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written "::".
  std::size_t best = 8, best_length = 1;
  // best stays 8 when no run qualifies. best_length starts at 1, so a single zero is never
  // compressed, and a tie keeps the earlier run.
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    // A zero run jumps to its end; a nonzero piece steps by one.
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  // ignore0 drops the rest of the compressed run. The piece before the run has already written its
  // ':', so the run adds one more ':', or "::" when it starts the address: [1,0,0,0,0,0,0,0] gives
  // "[1::]" and [0,0,0,0,0,0,0,1] gives "[::1]".
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    // Digits are prepended from the low nibble up, so 0x00ab gives "ab" and 0 gives "0".
    for (std::uint16_t v = address[i];; v >>= 4) {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      if (v < 16) break;
    }
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// ---- IPv4 ----

// A part of an IPv4 address in decimal, "0x" hex or "0" octal; large values
// saturate, since anything above 2^32 fails anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
  // An empty part fails, but a bare prefix does not: "0x" leaves nothing to read and yields 0.
  if (in.empty()) return std::nullopt;
  unsigned radix = 10;
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    radix = 16;
    in.remove_prefix(2);
  } else if (in.size() >= 2 && in[0] == '0') {
    radix = 8;
    in.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char ch : in) {
    auto c = static_cast<unsigned char>(ch);
    unsigned digit;
    if (is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 16 && is_ascii_hex(c)) {
      digit = (c | 0x20) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    if (digit >= radix) return std::nullopt;
    // The cap at 2^40 keeps value * radix + digit within 64 bits.
    value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t(1) << 40);
  }
  return value;
}

// Splits on every dot and keeps empty parts: "a..b." gives "a", "", "b", "". The result is never
// empty.
std::vector<std::string_view> split_dots(std::string_view in) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t dot = in.find('.', start);
    parts.push_back(in.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Looks only at the last label and ignores one trailing dot. "example.1." and "a.0x1f" count as
// numeric; "1.example" and "." do not.
bool ends_in_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return is_ascii_digit(c); })) return true;
  return parse_ipv4_number(last).has_value();
}

// Every part but the last is one byte, and the last fills the remaining bytes. For "0x7f.1", the
// numbers are 127 and 1, the 1 must be below 2^24, and the address is 127.0.0.1.
std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view in) {
  auto fail = [] { return std::unexpected(std::string("invalid IPv4 address")); };
  std::vector<std::string_view> parts = split_dots(in);
  // One trailing dot is dropped, matching ends_in_number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail();
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return fail();
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail();
  }
  if (numbers.back() >= (std::uint64_t(1) << (8 * (5 - numbers.size())))) return fail();
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// Dotted decimal, most significant byte first.
std::string serialize_ipv4(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// ---- domain to ASCII ----

// UTS #46 with the URL standard's options: CheckHyphens false, CheckBidi
// and CheckJoiners true, UseSTD3ASCIIRules false, nontransitional,
// VerifyDnsLength false. ICU always reports the checks that those options
// switch off, so those errors are ignored.
const UIDNA* idna() {
  // Built once on first use; static initialization makes concurrent first callers wait for it. A
  // failed open stores null, and domain_to_ascii reports that as an error.
  static const std::unique_ptr<UIDNA, void (*)(UIDNA*)> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return std::unique_ptr<UIDNA, void (*)(UIDNA*)>(U_SUCCESS(status) ? made : nullptr, uidna_close);
  }();
  return instance.get();
}

// Any error bit outside this mask in the conversion info fails the domain.
constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Pure ASCII without an "xn--" label, in any case, takes the fast path; "a.XN--b" does not.
bool needs_idna(std::string_view domain) {
  for (std::size_t i = 0; i < domain.size(); ++i) {
    auto c = static_cast<unsigned char>(domain[i]);
    if (c >= 0x80) return true;
    bool label_start = i == 0 || domain[i - 1] == '.';
    if (label_start && domain.size() - i >= 4 && (domain[i] | 0x20) == 'x' && (domain[i + 1] | 0x20) == 'n' &&
        domain[i + 2] == '-' && domain[i + 3] == '-') {
      return true;
    }
  }
  return false;
}

std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (!needs_idna(domain)) {
    // UTS #46 maps ASCII without Punycode labels to its lower case only.
    result.reserve(domain.size());
    for (char c : domain) result += ascii_lower(c);
  } else {
    const UIDNA* converter = idna();
    // Without the converter, every domain that needs IDNA fails instead of passing unconverted.
    if (converter == nullptr) return std::unexpected(std::string("IDNA is unavailable"));
    // A first guess at the output size. On overflow, ICU returns the needed length and the buffer
    // grows to it. The second attempt is the last, so a second overflow fails as an invalid name.
    result.resize(domain.size() * 4 + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      int32_t length = uidna_nameToASCII_UTF8(converter, domain.data(), static_cast<int32_t>(domain.size()),
                                              result.data(), static_cast<int32_t>(result.size()), &info, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        result.resize(static_cast<std::size_t>(length));
        continue;
      }
      if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) {
        return std::unexpected(std::string("invalid domain name"));
      }
      // Shrinks the buffer to the converted length.
      result.resize(static_cast<std::size_t>(length));
      break;
    }
  }
  // These checks apply on both paths: an empty result, such as from empty input, fails, and so
  // does any forbidden byte.
  if (result.empty()) return std::unexpected(std::string("empty host"));
  for (char c : result) {
    if (is_forbidden_domain_char(static_cast<unsigned char>(c))) {
      return std::unexpected(std::string("forbidden character in host"));
    }
  }
  return result;
}

}  // namespace

std::expected<Host, std::string> parse_host(std::string_view input, bool opaque) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::unexpected(std::string("unclosed IPv6 address"));
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    return Host{HostKind::Ipv6, serialize_ipv6(*address)};
  }
  if (opaque) {
    for (char c : input) {
      if (is_forbidden_host_char(static_cast<unsigned char>(c))) {
        return std::unexpected(std::string("forbidden character in host"));
      }
    }
    // Empty input gives the Empty kind rather than Opaque.
    return Host{input.empty() ? HostKind::Empty : HostKind::Opaque, encode(input, EncodeSet::C0Control)};
  }
  // Decoding can produce bytes that are not UTF-8; each bad sequence becomes U+FFFD before IDNA
  // sees it.
  std::string domain = utf8_with_replacement(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::unexpected(ascii.error());
  if (ends_in_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return std::unexpected(address.error());
    return Host{HostKind::Ipv4, serialize_ipv4(*address)};
  }
  return Host{HostKind::Domain, std::move(*ascii)};
}

}  // namespace norva
