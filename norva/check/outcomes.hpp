#pragma once
// The check's own answers: fixed texts, and message templates with {} for
// the inserted value. Every refusal is a reject with its message as a JSON
// string.

#include <string>
#include <string_view>

namespace norva::check {

inline constexpr std::string_view kMethodNotAllowed = "only POST and OPTIONS are allowed";  // 405
inline constexpr std::string_view kNoWebView = "failed to acquire webview reference";       // 500
inline constexpr std::string_view kNotAllowed = "Command {} not allowed by ACL";  // the whole address
inline constexpr std::string_view kNotFound = "Command {} not found";  // the address, or a group's command name
inline constexpr std::string_view kNoGroup = "plugin {} not found";    // the group name
// 500 answers to a body the shell will not hold, or could not read.
inline constexpr std::string_view kBodyTooLarge = "request body is larger than the limit of {} bytes";
inline constexpr std::string_view kBodyUnread = "failed to read the request body: {}";

// The one line a request with a wrong bridge key leaves; it names no key.
inline constexpr std::string_view kKeyMismatchLine = "Norva: dropped a page request whose bridge key did not match\n";

// The template with its "{}" replaced by the value.
inline std::string fill(std::string_view message, std::string_view value) {
  std::size_t at = message.find("{}");
  if (at == std::string_view::npos) return std::string(message);
  std::string out(message.substr(0, at));
  out += value;
  out += message.substr(at + 2);
  return out;
}

}  // namespace norva::check
