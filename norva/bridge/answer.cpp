/*
 * Turns a command's Answer into the two forms the page receives: an HTTP answer for the custom
 * scheme, or a script string that calls runCallback. Both paths choose the body's form by which
 * alternative the Body variant holds, Bytes or Json. The script path runs callback_script, then
 * run_callback_script, then callback_value, then run_callback_expression, so a large JSON text may
 * become a JSON.parse literal before it is placed as the call's second argument. The three scheme
 * builders share add_cors, so every scheme answer, including plain-text errors and OPTIONS,
 * carries the same two CORS headers.
 */
#include "norva/bridge/answer.hpp"

#include <variant>

#include "norva/bridge/template.hpp"

namespace norva::bridge {
namespace {

// JSON texts longer than this that start with "[" or "{" are handed to
// JSON.parse: the engine parses large JSON faster than it compiles a literal.
constexpr std::size_t kLiteralFrom = 10'240;
// The engine's longest string; a literal this long or longer cannot exist.
constexpr std::size_t kLiteralLimit = 1'073'741'822;

// Each scheme builder calls this after its own headers; exposing Norva-Response lets page script
// read the ok/error marker on a cross-origin response.
void add_cors(Headers& headers) {
  headers.emplace_back("access-control-allow-origin", "*");
  headers.emplace_back("access-control-expose-headers", "Norva-Response");
}

}  // namespace

HttpAnswer scheme_answer(const Answer& answer) {
  HttpAnswer out;
  // The status is 200 even for a failed command; only the norva-response header tells ok from
  // error.
  out.status = 200;
  if (const Bytes* bytes = std::get_if<Bytes>(&answer.body)) {
    out.headers.emplace_back("content-type", "application/octet-stream");
    out.body.assign(bytes->begin(), bytes->end());
  } else {
    out.headers.emplace_back("content-type", "application/json");
    out.body = json_text(std::get<Json>(answer.body));
  }
  out.headers.emplace_back("norva-response", answer.ok ? "ok" : "error");
  add_cors(out.headers);
  return out;
}

HttpAnswer scheme_text_answer(int status, std::string body) {
  HttpAnswer out;
  out.status = status;
  out.headers.emplace_back("content-type", "text/plain");
  add_cors(out.headers);
  out.body = std::move(body);
  return out;
}

HttpAnswer scheme_options_answer() {
  HttpAnswer out;
  out.status = 200;
  out.headers.emplace_back("access-control-allow-headers", "*");
  add_cors(out.headers);
  return out;
}

std::string bytes_json_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Reserves up to three digits and a comma per byte plus the two brackets; bytes 1, 2, 3 give
  // "[1,2,3]", 7 bytes within the 14 reserved.
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

std::string callback_value(std::string_view json) {
  // The size test runs first, so front() is never read on an empty text. If the JSON.parse literal
  // would reach kLiteralLimit, the text is passed through unchanged as a plain script literal.
  if (json.size() > kLiteralFrom && (json.front() == '[' || json.front() == '{') &&
      json_parse_literal_size(json) < kLiteralLimit) {
    return json_parse_literal(json);
  }
  return std::string(json);
}

std::string run_callback_script(std::uint32_t id, std::string_view json_text) {
  return run_callback_expression(id, callback_value(json_text));
}

std::string run_callback_expression(std::uint32_t id, std::string_view value) {
  std::string out;
  // 56 spare bytes cover the 39-byte prefix, the ", " separator, the closing parenthesis and the
  // ten digits of the largest 32-bit id.
  out.reserve(value.size() + 56);
  out += "window.__NORVA_INTERNALS__.runCallback(";
  out += std::to_string(id);
  out += ", ";
  out += value;
  out += ')';
  return out;
}

std::string callback_script(const Answer& answer, std::uint32_t callback, std::uint32_t error) {
  // ok selects the resolve identifier, otherwise the reject one. A Bytes body reaches the page as
  // a JSON array of numbers, not as binary.
  std::uint32_t id = answer.ok ? callback : error;
  if (const Bytes* bytes = std::get_if<Bytes>(&answer.body)) return run_callback_script(id, bytes_json_text(*bytes));
  return run_callback_script(id, json_text(std::get<Json>(answer.body)));
}

}  // namespace norva::bridge
