#include "norva/check/fallback_message.hpp"

#include <limits>

namespace norva::check {
namespace {

constexpr std::string_view kPrefix = "invalid fallback message: ";

std::unexpected<std::string> member_error(std::string_view name, std::string_view what) {
  return std::unexpected(std::string(kPrefix) + "member \"" + std::string(name) + "\" " + std::string(what));
}

std::expected<const Json*, std::string> member(const Json& envelope, std::string_view name) {
  auto it = envelope.find(name);
  if (it == envelope.end()) return member_error(name, "is missing");
  return &*it;
}

std::expected<std::string, std::string> string_member(const Json& envelope, std::string_view name) {
  auto value = member(envelope, name);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return member_error(name, "must be a string");
  return (*value)->get<std::string>();
}

std::expected<std::uint32_t, std::string> id_member(const Json& envelope, std::string_view name) {
  auto value = member(envelope, name);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_number_unsigned() ||
      (*value)->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return member_error(name, "must be an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>((*value)->get<std::uint64_t>());
}

std::expected<Headers, std::string> option_headers(const Json& envelope) {
  Headers headers;
  auto options = envelope.find("options");
  if (options == envelope.end()) return headers;
  if (!options->is_object()) return member_error("options", "must be an object");
  auto given = options->find("headers");
  if (given == options->end()) return headers;
  if (!given->is_object()) return member_error("options.headers", "must be an object");
  for (const auto& [name, value] : given->items()) {
    if (!value.is_string()) return member_error("options.headers." + name, "must be a string");
    headers.emplace_back(name, value.get<std::string>());
  }
  return headers;
}

}  // namespace

std::expected<PageRequest, std::string> read_fallback_message(std::string_view text) {
  Json envelope;
  try {
    envelope = Json::parse(text);
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (!envelope.is_object()) return std::unexpected(std::string(kPrefix) + "not a JSON object");

  PageRequest request;
  auto command = string_member(envelope, "cmd");
  if (!command) return std::unexpected(command.error());
  request.command = std::move(*command);

  auto callback = id_member(envelope, "callback");
  if (!callback) return std::unexpected(callback.error());
  request.callback = *callback;

  auto error = id_member(envelope, "error");
  if (!error) return std::unexpected(error.error());
  request.error = *error;

  auto payload = member(envelope, "payload");
  if (!payload) return std::unexpected(payload.error());

  auto headers = option_headers(envelope);
  if (!headers) return std::unexpected(headers.error());
  request.headers = std::move(*headers);

  auto key = string_member(envelope, "__NORVA_INVOKE_KEY__");
  if (!key) return std::unexpected(key.error());
  request.invoke_key = std::move(*key);

  request.body = Body(std::in_place_type<Json>, std::move(envelope["payload"]));
  return request;
}

}  // namespace norva::check
