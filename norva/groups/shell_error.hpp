#pragma once
// The error the application build stops with. Its debug text is what the
// start-up failure report shows after "error while running ...: ".

#include <string>

namespace norva {

struct ShellError {
  enum class Kind {
    ReservedName,          // name: the group name
    PluginInitialization,  // name: the group name, message: the set-up's message
    Runtime,               // message: what failed (menu, window set-up, ...)
  };
  Kind kind = Kind::Runtime;
  std::string name;
  std::string message;

  static ShellError reserved_name(std::string name) { return {Kind::ReservedName, std::move(name), {}}; }
  static ShellError plugin_initialization(std::string group, std::string message) {
    return {Kind::PluginInitialization, std::move(group), std::move(message)};
  }
  static ShellError runtime(std::string message) { return {Kind::Runtime, {}, std::move(message)}; }

  // The kind with its values quoted in parentheses:
  // ReservedName("core"), PluginInitialization("path", "message"), Runtime("message").
  std::string debug_text() const;
  // A sentence for people, e.g. after "Failed to setup app: ".
  std::string text() const;
};

}  // namespace norva
