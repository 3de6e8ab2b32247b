/*
 * Supplies a fake application and a way to run one group command and keep its answer. TestApp owns
 * the configuration, product info and state store, and hands them out as an AppHandle of pointers,
 * so it must outlive any store that kept its handle. Call holds the request and a shared optional
 * that the answer slot fills when a group resolves the command.
 */
#pragma once
// A group command as the request check would hand it over, with the answer
// caught for inspection.

#include <memory>
#include <optional>
#include <string>

#include "norva/base/state_store.hpp"
#include "norva/config/app_config.hpp"
#include "norva/config/product_info.hpp"
#include "norva/groups/group_store.hpp"

namespace norva::testing {

struct TestApp {
  AppConfiguration config;
  ProductInfo product;
  StateStore state;

  TestApp() {
    config.identifier = "team.quillmarsh.desktop";
    product.name = "Quillmarsh";
    product.version = {.major = 1, .minor = 4, .patch = 2};
  }
  // The handle holds raw pointers into this object, so a TestApp must not be moved or copied while
  // a handle to it is in use.
  AppHandle handle() { return {&state, &config, &product}; }
};

struct Call {
  PageRequest request;
  // Shared with the slot's callback, so the answer lands here whichever copy of the slot resolves
  // it.
  std::shared_ptr<std::optional<Answer>> answer = std::make_shared<std::optional<Answer>>();

  explicit Call(Body body = Json(JsonObject()), Headers headers = {}) {
    request.body = std::move(body);
    request.headers = std::move(headers);
  }

  // The request and the command view are used only during dispatch; command must outlive this
  // call.
  DispatchResult run(GroupStore& store, std::string_view group, std::string_view command) {
    Invocation inv{request, command, nullptr,
                   std::make_shared<AnswerSlot>([a = answer](Answer got) { *a = std::move(got); })};
    return store.dispatch(group, inv);
  }

  // False both when nothing was answered and when the answer is a failure.
  bool ok() const { return answer->has_value() && (*answer)->ok; }
  // Call only after an answer arrived and its body holds Json; a byte body makes std::get throw.
  const Json& json() const { return std::get<Json>((*answer)->body); }
};

}  // namespace norva::testing
