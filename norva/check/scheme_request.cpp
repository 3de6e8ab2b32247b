#include "norva/check/scheme_request.hpp"

#include <algorithm>
#include <optional>

#include "norva/check/media_type.hpp"
#include "norva/ipc/json_body.hpp"
#include "norva/ipc/numbers.hpp"
#include "norva/url/url.hpp"

namespace norva::check {
namespace {

// A header the request must carry, with the message for each way it fails.
struct HeaderRule {
  std::string_view name;
  std::string_view missing;
  std::string_view not_text;
  std::string_view invalid;
};

constexpr HeaderRule kInvokeKey{"Norva-Invoke-Key", "missing Norva-Invoke-Key header",
                                "Norva invoke key header value must be a string", {}};
constexpr HeaderRule kOrigin{"Origin", "missing Origin header", "Origin header value must be a string",
                             "Origin header is not a valid URL"};
constexpr HeaderRule kCallback{"Norva-Callback", "missing Norva-Callback header",
                               "Norva callback header value must be a string",
                               "Norva callback header value must be a numeric string"};
constexpr HeaderRule kError{"Norva-Error", "missing Norva-Error header", "Norva error header value must be a string",
                            "Norva error header value must be a numeric string"};

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

std::expected<std::string_view, std::string> text_header(const Headers& headers, const HeaderRule& rule) {
  const std::string* value = find_header(headers, rule.name);
  if (!value) return std::unexpected(std::string(rule.missing));
  if (!is_header_text(*value)) return std::unexpected(std::string(rule.not_text));
  return *value;
}

std::expected<std::uint32_t, std::string> number_header(const Headers& headers, const HeaderRule& rule) {
  auto text = text_header(headers, rule);
  if (!text) return std::unexpected(text.error());
  auto number = parse_u32_decimal(*text);
  if (!number) return std::unexpected(std::string(rule.invalid));
  return *number;
}

// The path of the request URI as the engine serialised it: after the
// scheme and the authority, up to the query or fragment. It is taken as
// written, not parsed again, so nothing the engine accepted is refused here.
std::string_view request_path(std::string_view uri) {
  if (std::size_t colon = uri.find(':'); !uri.starts_with('/') && colon != std::string_view::npos &&
                                         uri.find_first_of("/?#") > colon) {
    uri.remove_prefix(colon + 1);
    if (uri.starts_with("//")) {
      std::size_t path = uri.find_first_of("/?#", 2);
      uri.remove_prefix(path == std::string_view::npos ? uri.size() : path);
    }
  }
  return uri.substr(0, uri.find_first_of("?#"));
}

// The last reading of one request field, kept per thread. A page sends the
// same origin, content type and command again and again, and each reading
// is a function of its text alone; on a road that runs between the
// engine's own work, reading it again costs mostly cold code.
template <typename Value>
struct LastReading {
  std::string text;
  std::optional<Value> value;

  template <typename Read>
  const Value& of(std::string_view input, Read read) {
    if (!value || text != input) {
      value.reset();  // a reading that throws leaves nothing stale behind
      text.assign(input);
      value.emplace(read(input));
    }
    return *value;
  }
};

// The path without its first character, percent-decoded; bytes that are
// not UTF-8 become U+FFFD.
std::string command_address(std::string_view uri) {
  thread_local LastReading<std::string> last;
  return last.of(request_path(uri), [](std::string_view path) {
    if (!path.empty()) path.remove_prefix(1);
    return utf8_with_replacement(percent_decode(path));
  });
}

// What the content type says of the body: nothing readable, a kind, or a
// type this road does not take.
struct TypeReading {
  bool readable = false;
  std::optional<BodyKind> kind;
  std::string refusal;  // when readable but without a kind
};

TypeReading read_content_type(std::string_view type_text) {
  auto type = parse_media_type(type_text);
  if (!type) return {};
  std::string essence = type->essence();
  if (essence == kOctetStream) return {true, BodyKind::Bytes, {}};
  if (essence == kJson) return {true, BodyKind::Json, {}};
  return {true, std::nullopt, "content type " + type->text() + " is not implemented"};
}

}  // namespace

bool is_header_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 32 && c <= 126); });
}

std::expected<SchemeRequestHead, std::string> read_scheme_head(std::string_view uri, Headers headers) {
  SchemeRequestHead head;
  PageRequest& request = head.request;

  request.command = command_address(uri);

  const std::string* content_type = find_header(headers, "content-type");
  std::string_view type_text = content_type && is_header_text(*content_type) ? *content_type : kOctetStream;
  thread_local LastReading<TypeReading> last_type;
  const TypeReading& type = last_type.of(type_text, read_content_type);
  if (!type.readable) return std::unexpected(std::string("unknown content type"));

  auto key = text_header(headers, kInvokeKey);
  if (!key) return std::unexpected(key.error());
  request.invoke_key = std::string(*key);

  auto origin = text_header(headers, kOrigin);
  if (!origin) return std::unexpected(origin.error());
  thread_local LastReading<std::expected<Url, std::string>> last_origin;
  const auto& page = last_origin.of(*origin, [](std::string_view text) { return Url::parse(text); });
  if (!page) return std::unexpected(std::string(kOrigin.invalid));
  request.page_address = *page;

  auto callback = number_header(headers, kCallback);
  if (!callback) return std::unexpected(callback.error());
  request.callback = *callback;

  auto error = number_header(headers, kError);
  if (!error) return std::unexpected(error.error());
  request.error = *error;

  // The body's kind is known from the header alone; its bytes come later.
  if (!type.kind) return std::unexpected(type.refusal);
  head.kind = *type.kind;

  request.headers = std::move(headers);
  return head;
}

std::expected<PageRequest, std::string> read_scheme_request(std::string_view uri, Headers headers,
                                                            std::string_view body) {
  auto head = read_scheme_head(uri, std::move(headers));
  if (!head) return std::unexpected(head.error());
  if (head->kind == BodyKind::Bytes) {
    head->request.body = Body(std::in_place_type<Bytes>, body.begin(), body.end());
  } else {
    auto value = parse_json_body(body);
    if (!value) return std::unexpected(std::move(value.error()));
    head->request.body.emplace<Json>(std::move(*value));
  }
  return std::move(head->request);
}

}  // namespace norva::check
