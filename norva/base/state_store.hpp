#pragma once
// A map from a type to one shared value of that type, behind its own lock.
// The first value recorded for a type stays; a later one is dropped.

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace norva {

class StateStore {
 public:
  StateStore() = default;
  StateStore(StateStore&& other) noexcept {
    std::lock_guard lock(other.mutex_);
    values_ = std::move(other.values_);
  }
  StateStore& operator=(StateStore&& other) noexcept {
    if (this != &other) {
      std::scoped_lock lock(mutex_, other.mutex_);
      values_ = std::move(other.values_);
    }
    return *this;
  }

  // Records value unless a value of type T is already there. Returns true
  // when this value was recorded.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(it->second);
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return values_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::any> values_;
};

}  // namespace norva
