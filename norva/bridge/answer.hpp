#pragma once
// The two forms an answer reaches a page in: an HTTP answer over the bridge's
// custom scheme, and a script evaluated in the page for a fallback message.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "norva/ipc/message.hpp"

namespace norva::bridge {

using HttpAnswer = HttpResponse;  // header names in lower case

// Status 200, "norva-response" ok/error, "content-type" json or octet-stream,
// and the two CORS headers.
HttpAnswer scheme_answer(const Answer& answer);
// A plain-text answer the scheme gives to a request it cannot read
// (statuses 405 and 500), with the two CORS headers.
HttpAnswer scheme_text_answer(int status, std::string body);
// The OPTIONS answer.
HttpAnswer scheme_options_answer();

// "window.__NORVA_INTERNALS__.runCallback(<id>, <value>)" for the callback
// (resolve) or error (reject) identifier, with the long-JSON literal rule.
std::string callback_script(const Answer& answer, std::uint32_t callback, std::uint32_t error);
// The same for one identifier and a JSON text.
std::string run_callback_script(std::uint32_t id, std::string_view json_text);

// The same with a script expression as the value, used as it stands.
std::string run_callback_expression(std::uint32_t id, std::string_view value);

// The value as runCallback receives it: the JSON text itself, or its
// JSON.parse literal when the text is longer than 10,240 bytes, starts with
// "[" or "{", and the literal stays under 1,073,741,822 bytes.
std::string callback_value(std::string_view json_text);
// Bytes as a JSON array of decimal numbers: "[1,2,3]".
std::string bytes_json_text(std::span<const std::uint8_t> bytes);

}  // namespace norva::bridge
