/*
 * Parses and prints semantic versions, and checks that an RGBA icon's byte count fits its sides. A
 * VersionReader walks the text once with one cursor: number, dot, number, dot, number, then an
 * optional "-" pre-release part and an optional "+" build part. Each step returns the first error
 * it meets, naming the offending character or the end of input and the part being read. Any
 * character left over after the last part read is also an error.
 */
#include "norva/config/product_info.hpp"

#include <limits>

namespace norva {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Printable ASCII is shown as itself in single quotes, any other byte as a two-digit hex escape,
// so a newline byte gives '\x0a'.
std::string quoted(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x20 && b < 0x7f) return std::string("'") + c + "'";
  constexpr char kHex[] = "0123456789abcdef";
  return std::string("'\\x") + kHex[b >> 4] + kHex[b & 15] + "'";
}

class VersionReader {
 public:
  explicit VersionReader(std::string_view text) : text_(text) {}

  std::expected<SemanticVersion, std::string> read() {
    if (text_.empty()) return std::unexpected("empty string, expected a semantic version");
    SemanticVersion v;
    auto major = number("major version number");
    if (!major) return std::unexpected(major.error());
    if (auto dot = expect_dot("major version number"); !dot) return std::unexpected(dot.error());
    auto minor = number("minor version number");
    if (!minor) return std::unexpected(minor.error());
    if (auto dot = expect_dot("minor version number"); !dot) return std::unexpected(dot.error());
    auto patch = number("patch version number");
    if (!patch) return std::unexpected(patch.error());
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;

    if (pos_ < text_.size() && text_[pos_] == '-') {
      ++pos_;
      auto pre = identifiers("pre-release identifier", true);
      if (!pre) return std::unexpected(pre.error());
      v.pre = std::move(*pre);
    }
    if (pos_ < text_.size() && text_[pos_] == '+') {
      ++pos_;
      auto build = identifiers("build metadata", false);
      if (!build) return std::unexpected(build.error());
      v.build = std::move(*build);
    }
    // The leftover error is named after the last part read: "1.2.3x" gives "unexpected character
    // 'x' after patch version number".
    if (pos_ < text_.size()) {
      const char* after = v.build.empty() ? (v.pre.empty() ? "patch version number" : "pre-release identifier")
                                          : "build metadata";
      return std::unexpected("unexpected character " + quoted(text_[pos_]) + " after " + after);
    }
    return v;
  }

 private:
  // Names the byte under the cursor, or the end of input once the cursor has passed the text.
  std::unexpected<std::string> unexpected_here(const char* what) const {
    if (pos_ >= text_.size()) return std::unexpected(std::string("unexpected end of input while parsing ") + what);
    return std::unexpected("unexpected character " + quoted(text_[pos_]) + " while parsing " + what);
  }

  std::expected<std::uint64_t, std::string> number(const char* what) {
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) return unexpected_here(what);
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    bool overflow = false;
    // All digits are consumed even after an overflow, so the error concerns the whole number and
    // the cursor ends past it.
    for (; pos_ < text_.size() && is_digit(text_[pos_]); ++pos_) {
      const auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
      // value * 10 + d exceeds the 64-bit maximum exactly when value > (max - d) / 10; the wrapped
      // value is still computed but then discarded by the overflow error.
      if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
      value = value * 10 + d;
    }
    // A lone "0" passes but "01" fails, and this check is made before the overflow check.
    if (text_[start] == '0' && pos_ - start > 1) return std::unexpected(std::string("invalid leading zero in ") + what);
    if (overflow) return std::unexpected(std::string("value of ") + what + " exceeds the range of a 64-bit number");
    return value;
  }

  std::expected<void, std::string> expect_dot(const char* what) {
    if (pos_ >= text_.size() || text_[pos_] != '.') return unexpected_here(what);
    ++pos_;
    return {};
  }

  // Dot-separated, non-empty identifiers up to "+" or the end. Numeric
  // pre-release identifiers must not have leading zeros.
  std::expected<std::string, std::string> identifiers(const char* what, bool numeric_rule) {
    // Returns the raw text of every identifier with its dots, so "1.0.0-alpha.1+b" gives
    // "alpha.1". The cursor stops on "+" or on the first byte that is neither an identifier
    // character nor a dot.
    const std::size_t start = pos_;
    while (true) {
      const std::size_t id_start = pos_;
      bool numeric = true;
      for (; pos_ < text_.size() && is_identifier_char(text_[pos_]); ++pos_) {
        if (!is_digit(text_[pos_])) numeric = false;
      }
      const std::size_t len = pos_ - id_start;
      // An empty segment, as in "1.0.0-" or "1.0.0-a..b", is reported as empty; if the cursor is
      // on any other byte, as in "1.0.0-!", that byte is reported instead.
      if (len == 0) {
        if (pos_ < text_.size() && text_[pos_] != '.' && text_[pos_] != '+') return unexpected_here(what);
        return std::unexpected(std::string("empty identifier segment in ") + what);
      }
      // Only pre-release parts apply this: "1.0.0-01" fails, while "1.0.0-0a" and "1.0.0+01" pass.
      if (numeric_rule && numeric && len > 1 && text_[id_start] == '0') {
        return std::unexpected(std::string("invalid leading zero in ") + what);
      }
      if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        continue;
      }
      break;
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<SemanticVersion, std::string> SemanticVersion::parse(std::string_view text) {
  return VersionReader(text).read();
}

// For a parsed value this rebuilds the text, since pre and build already hold their dots.
std::string SemanticVersion::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

// Zero sides are checked first, then divisibility by 4, then the pixel count; the product is taken
// in 64 bits so two large 32-bit sides cannot wrap. A 2 x 2 icon needs exactly 16 bytes.
std::expected<void, std::string> RgbaIcon::check_conversion() const {
  const std::size_t size = bytes().size();
  if (width == 0 || height == 0) return std::unexpected("icon width or height must be non-zero");
  if (size % 4 != 0) return std::unexpected("icon bytes must be divisible by 4");
  if (std::uint64_t(width) * height != size / 4) return std::unexpected("icon size does not match width x height");
  return {};
}

}  // namespace norva
