#pragma once
// Channel data too large to send inline waits here, under a process-wide
// unsigned 32-bit identifier, until the page's channel fetch takes it once.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "norva/ipc/message.hpp"

namespace norva {

// The command through which a page collects queued channel data, and the
// header naming the entry it wants.
inline constexpr std::string_view kFetchChannelDataCommand = "plugin:__NORVA_CHANNEL__|fetch";
inline constexpr std::string_view kChannelIdHeader = "Norva-Channel-Id";

class ChannelDataQueue {
 public:
  // Stores data under a fresh identifier and returns it.
  std::uint32_t put(Body data) {
    std::uint32_t id = next_id().fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(id, std::move(data));
    return id;
  }
  // Takes the entry out; a second take of the same id finds nothing.
  std::optional<Body> take(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    Body data = std::move(it->second);
    entries_.erase(it);
    return data;
  }

 private:
  static std::atomic<std::uint32_t>& next_id() {
    static std::atomic<std::uint32_t> counter{0};
    return counter;
  }
  std::mutex mutex_;
  std::map<std::uint32_t, Body> entries_;
};

}  // namespace norva
