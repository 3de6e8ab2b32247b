/*
 * Builds the page scripts for one channel and hands each to the channel's sink. send numbers every
 * message from an atomic counter and picks one of three scripts: small bytes inline as an
 * ArrayBuffer, small JSON inline, or a fetch script that makes the page invoke the fetch command
 * for a message parked in the shared ChannelDataQueue. end sends the closing script at most once,
 * with the count of indexes handed out, and the destructor calls it so an unended channel still
 * closes.
 */
#include "norva/bridge/channel.hpp"

#include <variant>

#include "norva/bridge/answer.hpp"
#include "norva/bridge/page_scripts.hpp"
#include "norva/bridge/template.hpp"
#include "norva/ipc/numbers.hpp"

namespace norva::bridge {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

std::string message_value(std::string_view message, std::uint32_t index) {
  // The message is placed unquoted, so it must already be a valid script expression.
  return "{ message: " + std::string(message) + ", index: " + std::to_string(index) + " }";
}

}  // namespace

std::string channel_bytes_script(std::uint32_t channel, std::uint32_t index, std::span<const std::uint8_t> bytes) {
  return run_callback_expression(channel,
                             message_value("new Uint8Array(" + bytes_json_text(bytes) + ").buffer", index));
}

std::string channel_json_script(std::uint32_t channel, std::uint32_t index, std::string_view json_text) {
  return run_callback_expression(channel, message_value(json_text, index));
}

std::string channel_fetch_script(std::uint32_t channel, std::uint32_t index, std::uint32_t data_id) {
  // The page asks for the parked value by sending the data id in the channel id header. It then
  // passes the response to runCallback with the same index an inline message would have had.
  return "window.__NORVA_INTERNALS__.invoke('" + std::string(kFetchChannelDataCommand) +
         "', null, { headers: { '" + std::string(kChannelIdHeader) + "': '" + std::to_string(data_id) +
         "' } }).then((response) => window.__NORVA_INTERNALS__.runCallback(" + std::to_string(channel) +
         ", { message: response, index: " + std::to_string(index) + " })).catch(console.error)";
}

std::string channel_end_script(std::uint32_t channel, std::uint32_t count) {
  return run_callback_expression(channel, "{ end: true, index: " + std::to_string(count) + " }");
}

Channel::Channel(std::uint32_t id, Sink sink, std::shared_ptr<ChannelDataQueue> queue)
    : id_(id), sink_(std::move(sink)), queue_(std::move(queue)) {}

Channel::~Channel() { end(); }

void Channel::send(Body message) {
  // fetch_add gives each call a distinct index even across threads, but the sink may still receive
  // the scripts out of index order.
  std::uint32_t index = next_index_.fetch_add(1, std::memory_order_relaxed);
  if (const Bytes* bytes = std::get_if<Bytes>(&message); bytes && bytes->size() < kInlineBytesBelow) {
    sink_(channel_bytes_script(id_, index, *bytes));
    return;
  }
  if (const Json* json = std::get_if<Json>(&message)) {
    std::string text = json_text(*json);
    // The JSON is serialized once to measure it. A 10,000-byte text falls through to the queue,
    // and so does a Bytes body of 1,024 or more bytes, which skips both inline cases.
    if (text.size() < kInlineJsonBelow) {
      sink_(channel_json_script(id_, index, text));
      return;
    }
  }
  std::uint32_t data_id = queue_->put(std::move(message));
  sink_(channel_fetch_script(id_, index, data_id));
}

void Channel::end() {
  if (ended_.exchange(true)) return;
  // The count equals the number of indexes handed out; after indexes 0, 1 and 2 it is 3.
  sink_(channel_end_script(id_, next_index_.load()));
}

std::optional<std::uint32_t> parse_channel_argument(const Json& argument) {
  std::optional<std::string_view> text = json_string(argument);
  if (!text || !text->starts_with(kChannelPrefix)) return std::nullopt;
  return parse_u32_decimal(text->substr(kChannelPrefix.size()));
}

}  // namespace norva::bridge
