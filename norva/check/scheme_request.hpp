#pragma once
// Reading a bridge request that came over the custom scheme into a
// PageRequest: command address, media type, bridge key, page address, the
// two callback identifiers and the body, in this order. The first part that
// fails ends the reading; its message is the 500 answer's body.
//
// The reading comes in two halves, so the bridge key can be compared before
// any body is read or parsed: the head (everything the headers carry, with
// the body's kind), then the body: raw bytes as they are, JSON parsed as it
// arrives (norva/ipc/json_body.hpp), an empty body being an empty object.

#include <expected>
#include <string>
#include <string_view>

#include "norva/ipc/message.hpp"
#include "norva/ipc/page_request.hpp"

namespace norva::check {

// uri: the request URI as the engine gives it ("ipc://localhost/" and the
// percent-encoded command address), or its path alone. The command address
// is the path as written (never parsed again) without its first character,
// percent-decoded, with bytes that are not UTF-8 replaced by U+FFFD. The
// "Origin" header is parsed by the URL standard's parser.
enum class BodyKind { Bytes, Json };

struct SchemeRequestHead {
  PageRequest request;  // all but the body
  BodyKind kind = BodyKind::Bytes;
};

// Every part but the body's bytes; a media type other than
// "application/octet-stream" and "application/json" fails here.
std::expected<SchemeRequestHead, std::string> read_scheme_head(std::string_view uri, Headers headers);

// Both halves at once, for a body already in memory.
std::expected<PageRequest, std::string> read_scheme_request(std::string_view uri, Headers headers,
                                                            std::string_view body);

// A header value counts as text when each byte is a tab or lies in 32..126.
bool is_header_text(std::string_view value);

}  // namespace norva::check
