#pragma once
// The single-use holder of a request's responder: the first answer takes the
// responder out and writes; later answers are ignored. A slot dropped while
// still full sends nothing.

#include <functional>
#include <memory>
#include <mutex>

#include "norva/ipc/message.hpp"

namespace norva {

class AnswerSlot {
 public:
  using Responder = std::function<void(Answer)>;

  explicit AnswerSlot(Responder responder) : responder_(std::move(responder)) {}

  // Returns false when the slot was already answered. Safe from any thread.
  bool answer(Answer a) {
    Responder r;
    {
      std::lock_guard lock(mutex_);
      if (!responder_) return false;
      r = std::move(responder_);
      responder_ = nullptr;
    }
    r(std::move(a));
    return true;
  }
  bool resolve(Json value) { return answer(Answer::resolve(std::move(value))); }
  bool resolve_bytes(Bytes bytes) { return answer(Answer::resolve_bytes(std::move(bytes))); }
  bool reject(Json value) { return answer(Answer::reject(std::move(value))); }
  bool reject_message(std::string message) { return answer(Answer::reject_message(std::move(message))); }

 private:
  std::mutex mutex_;
  Responder responder_;
};

using AnswerSlotPtr = std::shared_ptr<AnswerSlot>;

}  // namespace norva
