/*
 * Reads a fallback envelope in two stages. read_fallback_envelope checks the whole text's syntax
 * and keeps only the wanted top-level members, as slices of the text. It converts cmd, callback,
 * error, the headers and the invoke key, and leaves the payload as a slice with its depth noted.
 * read_fallback_payload then builds the payload's value, within the nesting limit and an optional
 * budget. Every member error starts with kPrefix and names the member and what was wrong with it.
 */
#include "norva/check/fallback_message.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>

#include "norva/ipc/json_body.hpp"
#include "norva/ipc/json_scan.hpp"
#include "norva/ipc/limits.hpp"

namespace norva::check {
namespace {

constexpr std::string_view kPrefix = "invalid fallback message: ";

std::unexpected<std::string> member_error(std::string_view name, std::string_view what) {
  return std::unexpected(std::string(kPrefix) + "member \"" + std::string(name) + "\" " + std::string(what));
}

// An object's members by name, in the order of their names' bytes; of
// repeated names the last counts.
using Members = std::map<std::string, std::string_view, std::less<>>;

// Only the members the envelope reads are kept: an envelope of a million
// other members holds nothing more than its text.
Members members_of(std::string_view object, std::initializer_list<std::string_view> names = {}) {
  Members members;
  // An empty names list keeps every member, as the headers object needs.
  auto wanted = [names](std::string_view key) {
    return names.size() == 0 || std::find(names.begin(), names.end(), key) != names.end();
  };
  // insert_or_assign makes the last of a repeated name count; the values are views into object, so
  // the map must not outlive that text.
  for (JsonMember& m : json_members(object, wanted)) members.insert_or_assign(std::move(m.key), m.value);
  return members;
}

std::expected<std::string_view, std::string> member(const Members& envelope, std::string_view name) {
  auto it = envelope.find(name);
  if (it == envelope.end()) return member_error(name, "is missing");
  return it->second;
}

std::expected<std::string, std::string> string_member(const Members& envelope, std::string_view name) {
  auto value = member(envelope, name);
  if (!value) return std::unexpected(value.error());
  if (json_kind(*value) != JsonKind::String) return member_error(name, "must be a string");
  return json_string_text(*value);
}

std::expected<std::uint32_t, std::string> id_member(const Members& envelope, std::string_view name) {
  auto value = member(envelope, name);
  if (!value) return std::unexpected(value.error());
  std::optional<std::uint32_t> id;
  if (json_kind(*value) == JsonKind::Number) {
    // The number is parsed without a budget. Any number json_u32 gives no value for gets the same
    // error as a non-number.
    if (auto number = parse_json_body(*value)) id = json_u32(*number);
  }
  if (!id) return member_error(name, "must be an unsigned 32-bit integer");
  return *id;
}

std::expected<Headers, std::string> option_headers(const Members& envelope) {
  Headers headers;
  auto options = envelope.find("options");
  // No "options" member means no headers; an "options" member that is present must be an object.
  if (options == envelope.end()) return headers;
  if (json_kind(options->second) != JsonKind::Object) return member_error("options", "must be an object");
  Members option_members = members_of(options->second, {"headers"});
  auto given = option_members.find("headers");
  if (given == option_members.end()) return headers;
  if (json_kind(given->second) != JsonKind::Object) return member_error("options.headers", "must be an object");
  // Headers come out in the map's byte order of their names, not in the order written.
  for (const auto& [name, value] : members_of(given->second)) {
    // The error names the full path, for example "options.headers.Accept".
    if (json_kind(value) != JsonKind::String) return member_error("options.headers." + name, "must be a string");
    headers.emplace_back(name, json_string_text(value));
  }
  return headers;
}

}  // namespace

std::expected<FallbackEnvelope, std::string> read_fallback_envelope(std::string_view text) {
  auto root = check_json_text(text);
  if (!root) return std::unexpected(std::move(root.error()));
  if (json_kind(*root) != JsonKind::Object) return std::unexpected(std::string(kPrefix) + "not a JSON object");
  const Members envelope =
      members_of(*root, {"cmd", "callback", "error", "payload", "options", "__NORVA_INVOKE_KEY__"});

  FallbackEnvelope out;
  PageRequest& request = out.request;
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
  out.payload = *payload;
  // Depth is measured on the slice, so a payload that is too deep is known without building any of
  // it.
  out.payload_too_deep = json_depth(*payload) > kMaxJsonDepth;

  auto headers = option_headers(envelope);
  if (!headers) return std::unexpected(headers.error());
  request.headers = std::move(*headers);

  // The key is read last. An envelope with a bad earlier member fails on that member first, in the
  // order cmd, callback, error, payload, options.
  auto key = string_member(envelope, "__NORVA_INVOKE_KEY__");
  if (!key) return std::unexpected(key.error());
  request.invoke_key = std::move(*key);
  return out;
}

std::expected<Json, std::string> read_fallback_payload(const FallbackEnvelope& envelope, MemoryBudget* budget) {
  // Known from the first pass: a value too deep is never begun.
  if (envelope.payload_too_deep) return std::unexpected(json_too_deep_message());
  return parse_json_body(envelope.payload, {.budget = budget});
}

std::expected<PageRequest, std::string> read_fallback_message(std::string_view text) {
  auto envelope = read_fallback_envelope(text);
  if (!envelope) return std::unexpected(std::move(envelope.error()));
  // No budget: this path charges nothing.
  auto payload = read_fallback_payload(*envelope, nullptr);
  if (!payload) return std::unexpected(std::move(payload.error()));
  envelope->request.body.emplace<Json>(std::move(*payload));
  return std::move(envelope->request);
}

}  // namespace norva::check
