// Prints every command address of the shell's command tables as a JSON array,
// for the end-to-end cases that send each of them.
#include <iostream>

#include <nlohmann/json.hpp>

#include "norva/acl/command_tables.hpp"

int main() {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& table : norva::command_tables()) {
    for (const auto& command : table.commands) {
      out.push_back("plugin:" + std::string(table.group) + "|" + std::string(command.name));
    }
  }
  std::cout << out.dump() << "\n";
}
