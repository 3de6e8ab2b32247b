// Prints every command address of the shell's command tables as a JSON array,
// for the end-to-end cases that send each of them.
#include <iostream>

#include "norva/acl/command_tables.hpp"
#include "norva/bridge/template.hpp"

int main() {
  norva::JsonArray out;
  for (const auto& table : norva::command_tables()) {
    for (const auto& command : table.commands) {
      out.emplace_back("plugin:" + std::string(table.group) + "|" + std::string(command.name));
    }
  }
  std::cout << norva::bridge::json_text(norva::Json(std::move(out))) << "\n";
}
