#include "norva/ipc/json_body.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/src.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <locale.h>
#include <vector>

namespace norva {
namespace {

namespace bj = boost::json;
using boost::system::error_code;

// Numbers are read from their own text, the way a whole-text parse reads
// them, so every value comes out the same to the last bit.
Json number_from_text(const std::string& text) {
  bool integral = text.find_first_of(".eE") == std::string::npos;
  const char* first = text.data();
  const char* last = first + text.size();
  if (integral && text.front() == '-') {
    std::int64_t v = 0;
    if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) return Json(v);
  } else if (integral) {
    std::uint64_t v = 0;
    if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) return Json(v);
  }
  // strtod, as a whole-text parse does, but never in the user's locale: its
  // decimal point may not be ".". Out of range gives infinity or zero.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return Json(strtod_l(first, nullptr, c_locale));
}

// Builds the value from the parser's events. Containers still open are kept
// as pointers: an open array gains no element until its last child closes,
// so none of them moves while it is on the stack.
class Builder {
 public:
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

  Json root;

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_array_begin(error_code&) {
    open_.push_back(put(Json::array()));
    return true;
  }
  bool on_array_end(std::size_t, error_code&) {
    open_.pop_back();
    return true;
  }
  bool on_object_begin(error_code&) {
    open_.push_back(put(Json::object()));
    return true;
  }
  bool on_object_end(std::size_t, error_code&) {
    open_.pop_back();
    return true;
  }
  bool on_string_part(bj::string_view s, std::size_t, error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, error_code&) {
    put(Json(take_text(s)));
    return true;
  }
  bool on_key_part(bj::string_view s, std::size_t, error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, error_code&) {
    // A repeated key: the later value replaces the earlier.
    slot_ = &(*open_.back())[take_text(s)];
    return true;
  }
  bool on_number_part(bj::string_view s, error_code&) {
    number_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t, bj::string_view s, error_code& ec) { return number(s, ec); }
  bool on_uint64(std::uint64_t, bj::string_view s, error_code& ec) { return number(s, ec); }
  bool on_double(double, bj::string_view s, error_code& ec) { return number(s, ec); }
  bool on_bool(bool b, error_code&) {
    put(Json(b));
    return true;
  }
  bool on_null(error_code&) {
    put(Json(nullptr));
    return true;
  }
  bool on_comment_part(bj::string_view, error_code&) { return true; }
  bool on_comment(bj::string_view, error_code&) { return true; }

 private:
  // The string or key gathered so far with its last part; moved out, not
  // copied, and the gathering starts afresh.
  std::string take_text(bj::string_view last) {
    text_.append(last.data(), last.size());
    return std::exchange(text_, std::string());
  }

  std::vector<Json*> open_;
  Json* slot_ = nullptr;  // where an object's next value goes
  std::string text_;      // the string or key being read
  std::string number_;    // the number being read

  bool number(bj::string_view s, error_code& ec) {
    number_.append(s.data(), s.size());
    Json value = number_from_text(number_);
    number_.clear();
    // No JSON value is infinite: a number too large for a double fails.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
      ec = bj::error::exponent_overflow;
      return false;
    }
    put(std::move(value));
    return true;
  }

  Json* put(Json value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }
};

bj::parse_options options() {
  bj::parse_options o;
  o.max_depth = std::numeric_limits<std::size_t>::max();  // as deep as memory allows
  return o;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

struct JsonBody::State {
  bj::basic_parser<Builder> parser{options()};
  std::size_t seen = 0;     // bytes fed, a byte order mark included
  std::size_t written = 0;  // bytes given to the parser
  std::size_t skipped = 0;  // 3 once a byte order mark was skipped
  std::string start;        // the first bytes, until they are known to be no mark
  bool started = false;
  std::string error;

  bool write(std::string_view text, bool more) {
    std::size_t used = 0;
    if (!parser.done()) {
      error_code ec;
      used = parser.write_some(more, text.data(), text.size(), ec);
      if (ec) return fail(used, ec.message());
    }
    // After a whole value only whitespace may follow.
    std::size_t extra = text.find_first_not_of(" \t\n\r", used);
    if (extra != std::string_view::npos) {
      return fail(extra, error_code(bj::error::extra_data).message());
    }
    written += text.size();
    return true;
  }

  bool fail(std::size_t at, const std::string& reason) {
    error = "JSON parse error at byte " + std::to_string(skipped + written + at) + ": " + reason;
    return false;
  }

  // True while the first bytes may still be a byte order mark.
  bool read_start(std::string_view& piece) {
    while (!started && !piece.empty()) {
      start += piece.front();
      piece.remove_prefix(1);
      if (start == kByteOrderMark) {
        skipped = start.size();
        started = true;
      } else if (!kByteOrderMark.starts_with(start)) {
        started = true;
        if (!write(start, true)) return false;
      }
    }
    return true;
  }
};

JsonBody::JsonBody() = default;
JsonBody::~JsonBody() = default;
JsonBody::JsonBody(JsonBody&&) noexcept = default;
JsonBody& JsonBody::operator=(JsonBody&&) noexcept = default;

bool JsonBody::feed(std::span<const std::uint8_t> piece) {
  return feed(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
}

bool JsonBody::feed(std::string_view piece) {
  // The parser is made with the first piece: a raw or empty body never pays for one.
  if (!state_) state_ = std::make_unique<State>();
  State& s = *state_;
  if (!s.error.empty()) return false;
  s.seen += piece.size();
  if (!s.read_start(piece)) return false;
  return piece.empty() || s.write(piece, true);
}

std::expected<Json, std::string> JsonBody::finish() {
  if (!state_) return Json::object();
  State& s = *state_;
  if (s.error.empty() && s.seen == 0) return Json::object();
  if (s.error.empty() && !s.started) {
    s.started = true;
    s.write(s.start, true);  // a body that ends inside what began as a mark
  }
  if (s.error.empty() && !s.parser.done()) s.write({}, false);
  if (!s.error.empty()) return std::unexpected(s.error);
  return std::move(s.parser.handler().root);
}

std::expected<Json, std::string> parse_json_body(std::string_view text) {
  JsonBody body;
  body.feed(text);
  return body.finish();
}

}  // namespace norva
