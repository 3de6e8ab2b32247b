#pragma once
// A channel streams values from a command to the page through one callback
// identifier. Small values are evaluated inline; larger ones wait in the
// channel data queue until the page's fetch command takes them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "norva/ipc/json.hpp"

#include "norva/ipc/channel_data_queue.hpp"
#include "norva/ipc/message.hpp"

namespace norva::bridge {

// Inline only below these sizes (bytes, and bytes of JSON text).
inline constexpr std::size_t kInlineBytesBelow = 1'024;
inline constexpr std::size_t kInlineJsonBelow = 8'192;

class Channel {
 public:
  // Evaluates one script in the page's main frame; may be called from any
  // thread the channel is used on.
  using Sink = std::function<void(std::string script)>;

  Channel(std::uint32_t id, Sink sink, std::shared_ptr<ChannelDataQueue> queue);
  // A channel that was not ended explicitly ends when it is destroyed.
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  std::uint32_t id() const { return id_; }

  // Sends one message with the next index. Safe from several threads.
  void send(Body message);
  // Tells the page that no more messages come; later calls do nothing.
  void end();

 private:
  std::uint32_t id_;
  Sink sink_;
  std::shared_ptr<ChannelDataQueue> queue_;
  std::atomic<std::uint32_t> next_index_{0};
  std::atomic<bool> ended_{false};
};

// The scripts a channel evaluates, for one message.
std::string channel_bytes_script(std::uint32_t channel, std::uint32_t index, std::span<const std::uint8_t> bytes);
std::string channel_json_script(std::uint32_t channel, std::uint32_t index, std::string_view json_text);
std::string channel_fetch_script(std::uint32_t channel, std::uint32_t index, std::uint32_t data_id);
std::string channel_end_script(std::uint32_t channel, std::uint32_t count);

// The channel identifier of a command argument "__CHANNEL__:<id>", or none.
std::optional<std::uint32_t> parse_channel_argument(const Json& argument);

}  // namespace norva::bridge
