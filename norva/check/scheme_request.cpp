#include "norva/check/scheme_request.hpp"

#include <algorithm>

#include <boost/url/parse.hpp>
#include <boost/url/pct_string_view.hpp>

#include "norva/check/media_type.hpp"
#include "norva/ipc/numbers.hpp"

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
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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

// One U+FFFD for each maximal run that starts no well-formed sequence, as
// the URL standard's UTF-8 decoding does.
std::string repair_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    std::size_t j = i + 1;
    for (std::size_t k = 0; k < need && j < s.size(); ++k, ++j) {
      auto c = static_cast<unsigned char>(s[j]);
      if (c < (k == 0 ? low : 0x80) || c > (k == 0 ? high : 0xBF)) break;
    }
    if (need != 0 && j - i == need + 1) {
      out.append(s.substr(i, need + 1));
    } else {
      out += kReplacement;
    }
    i = j;
  }
  return out;
}

std::expected<std::string, std::string> command_address(std::string_view uri) {
  auto ref = boost::urls::parse_uri_reference(uri);
  if (!ref) return std::unexpected(std::string("invalid request URI"));
  std::string_view path = ref->encoded_path();
  if (!path.empty()) path.remove_prefix(1);
  // A valid encoded path stays valid without its first character.
  return repair_utf8(boost::urls::make_pct_string_view(path)->decode());
}

std::expected<Body, std::string> read_body(const MediaType& type, std::string_view body) {
  std::string essence = type.essence();
  if (essence == kOctetStream) return Body(std::in_place_type<Bytes>, body.begin(), body.end());
  if (essence == kJson) {
    if (body.empty()) return Body(std::in_place_type<Json>, Json::object());
    try {
      return Body(std::in_place_type<Json>, Json::parse(body));
    } catch (const Json::exception& e) {
      return std::unexpected(std::string(e.what()));
    }
  }
  return std::unexpected("content type " + type.text() + " is not implemented");
}

}  // namespace

bool is_header_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 32 && c <= 126); });
}

std::expected<PageRequest, std::string> read_scheme_request(std::string_view uri, const Headers& headers,
                                                            std::string_view body) {
  PageRequest request;

  auto command = command_address(uri);
  if (!command) return std::unexpected(command.error());
  request.command = std::move(*command);

  const std::string* content_type = find_header(headers, "content-type");
  std::string_view type_text = content_type && is_header_text(*content_type) ? *content_type : kOctetStream;
  auto type = parse_media_type(type_text);
  if (!type) return std::unexpected(std::string("unknown content type"));

  auto key = text_header(headers, kInvokeKey);
  if (!key) return std::unexpected(key.error());
  request.invoke_key = std::string(*key);

  auto origin = text_header(headers, kOrigin);
  if (!origin) return std::unexpected(origin.error());
  auto page = boost::urls::parse_absolute_uri(*origin);
  if (!page) return std::unexpected(std::string(kOrigin.invalid));
  request.page_address = *page;

  auto callback = number_header(headers, kCallback);
  if (!callback) return std::unexpected(callback.error());
  request.callback = *callback;

  auto error = number_header(headers, kError);
  if (!error) return std::unexpected(error.error());
  request.error = *error;

  auto parsed = read_body(*type, body);
  if (!parsed) return std::unexpected(parsed.error());
  request.body = std::move(*parsed);

  request.headers = headers;
  return request;
}

}  // namespace norva::check
