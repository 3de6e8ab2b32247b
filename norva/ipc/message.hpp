#pragma once
// What travels between a page and the shell once the wire form is read:
// request bodies, headers and the one answer a request gets.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "norva/ipc/json.hpp"

namespace norva {

using Bytes = std::vector<std::uint8_t>;

// A request body or a result: a JSON value or raw bytes.
using Body = std::variant<Json, Bytes>;

// Header (name, value) pairs as received; names compare without regard to case.
using Headers = std::vector<std::pair<std::string, std::string>>;
const std::string* find_header(const Headers& headers, std::string_view name);

// A resolve (ok) with JSON or bytes, or a reject (!ok) with a JSON value.
struct Answer {
  bool ok = true;
  Body body;

  static Answer resolve(Json value) { return {true, std::move(value)}; }
  static Answer resolve_bytes(Bytes bytes) { return {true, std::move(bytes)}; }
  static Answer reject(Json value) { return {false, std::move(value)}; }
  // A reject whose value is the message as a JSON string.
  static Answer reject_message(std::string message) { return {false, Json(std::move(message))}; }
};

// An HTTP answer to a request on one of the shell's schemes.
struct HttpResponse {
  int status = 200;
  Headers headers;
  std::string body;
};

}  // namespace norva
