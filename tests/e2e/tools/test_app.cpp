// A test build of the program: the same launch, with an application command
// handler registered, so that a page can see answers that succeed. Commands
// (without the group prefix, so only local pages reach them):
//   e2e_json     resolves with the payload's "value"
//   e2e_bytes    resolves with the raw bytes listed in the payload's "bytes"
//   e2e_echo     resolves with the request body as it came, JSON or bytes
//   e2e_reject   rejects with the payload's "value"
//   e2e_later    resolves with the payload's "value" from another thread
//   e2e_channel  streams the payload's "messages" (JSON, or {"bytes": [...]})
//                through the channel named by its "channel" argument
// Every other command is declined.
// With the argument "small-open-budget", the scheme requests left open charge
// a budget of their own with room for four, so that a case can pass it with
// a handful of requests.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "norva/app/manager.hpp"
#include "norva/bridge/channel.hpp"
#include "norva/ipc/channel_data_queue.hpp"
#include "norva/ipc/limits.hpp"
#include "norva/platform/gtk/open_requests.hpp"
#include "src/main/launch.hpp"

namespace quillmarsh {

void context_thread_trampoline(std::optional<norva::ApplicationContext>& place, norva::AssetTable assets) {
  make_application_context(place, std::move(assets));
}

}  // namespace quillmarsh

namespace {

using norva::Bytes;
using norva::Json;

const Json* payload_member(const norva::Invocation& inv, const char* name) {
  const Json* body = std::get_if<Json>(&inv.request.body);
  if (body == nullptr || !body->is_object()) return nullptr;
  return body->get_object().if_contains(name);
}

std::optional<Bytes> bytes_of(const Json& list) {
  if (!list.is_array()) return std::nullopt;
  Bytes out;
  for (const Json& b : list.get_array()) {
    if (!b.is_uint64() || b.get_uint64() > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(b.get_uint64()));
  }
  return out;
}

// Evaluates channel scripts in the main window's page; called on the main
// thread, where the handler runs.
norva::bridge::Channel::Sink page_sink(norva::Manager& m) {
  return [&m](std::string script) {
    for (norva::platform::Window* w : m.platform->windows()) {
      if (w->webview() != nullptr) w->webview()->evaluate_script(script);
    }
  };
}

void stream(norva::Manager& m, norva::Invocation& inv) {
  const Json* channel = payload_member(inv, "channel");
  const Json* messages = payload_member(inv, "messages");
  auto id = channel ? norva::bridge::parse_channel_argument(*channel) : std::nullopt;
  if (!id || messages == nullptr || !messages->is_array()) {
    inv.slot->reject_message("e2e_channel needs a channel and messages");
    return;
  }
  norva::bridge::Channel out(*id, page_sink(m), m.state.get<norva::ChannelDataQueue>());
  for (const Json& message : messages->get_array()) {
    if (const Json* bytes = message.is_object() ? message.get_object().if_contains("bytes") : nullptr) {
      out.send(bytes_of(*bytes).value_or(Bytes{}));
    } else {
      out.send(message);
    }
  }
  out.end();
  inv.slot->resolve(Json(messages->get_array().size()));
}

bool answer(norva::Manager& m, norva::Invocation& inv) {
  const std::string& cmd = inv.request.command;
  const Json* value = payload_member(inv, "value");
  norva::AnswerSlot& slot = *inv.slot;
  if (cmd == "e2e_json") {
    slot.resolve(value ? *value : Json());
  } else if (cmd == "e2e_reject") {
    slot.reject(value ? *value : Json());
  } else if (cmd == "e2e_echo") {
    if (const Bytes* raw = std::get_if<Bytes>(&inv.request.body)) {
      slot.resolve_bytes(*raw);
    } else {
      slot.resolve(std::get<Json>(inv.request.body));
    }
  } else if (cmd == "e2e_bytes") {
    const Json* list = payload_member(inv, "bytes");
    if (auto bytes = list ? bytes_of(*list) : std::nullopt) {
      slot.resolve_bytes(std::move(*bytes));
    } else {
      slot.reject_message("e2e_bytes needs a list of bytes");
    }
  } else if (cmd == "e2e_later") {
    std::thread([slot = inv.slot, v = value ? *value : Json()] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      slot->resolve(v);
    }).detach();
  } else if (cmd == "e2e_channel") {
    stream(m, inv);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  norva::prepare_process();
  if (argc > 1 && std::string_view(argv[1]) == "small-open-budget") {
    // Four open requests with their addresses and headers (well under 2 KiB
    // each) fit; a fifth does not.
    static norva::MemoryBudget budget(4 * norva::kOpenRequestBytes + (std::size_t{8} << 10));
    norva::platform::gtk::charge_open_requests_to(budget);
  }
  quillmarsh::launch_application_with([](norva::Application& app) {
    norva::Manager& m = app.manager();
    m.app_commands = [&m](norva::Invocation& inv) { return answer(m, inv); };
  });
}
