#pragma once
// The expected values of the unit tests, typed as data files under
// tests/unit/fixtures/ so that they never come from the code's own tables.

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

namespace fixtures {

inline boost::json::value load(std::string_view relative) {
  const std::string path = std::string(QUILLMARSH_SOURCE_DIR) + "/tests/unit/fixtures/" + std::string(relative);
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read fixture " + path);
  std::stringstream text;
  text << in.rdbuf();
  return boost::json::parse(text.str());
}

// A fixture value as the type a test compares it with.
template <class T>
T as(const boost::json::value& value) {
  return boost::json::value_to<T>(value);
}

// One row of the catalogue's table of groups.
struct CatalogueRow {
  std::string group;
  std::size_t commands = 0;
  std::size_t permissions = 0;
  std::size_t default_entries = 0;
};

// One catalogue group: its commands in catalogue order, its default set in
// stored order, and the shell's command group that serves it (none for
// "core" and "core:tray") with the commands that group has no handler for.
struct GroupFixture {
  std::string group;
  std::optional<std::string> command_group;
  std::vector<std::string> default_set;
  std::vector<std::string> commands;
  std::vector<std::string> without_handler;
};

inline std::vector<CatalogueRow> catalogue_rows() {
  std::vector<CatalogueRow> rows;
  const boost::json::value table = load("permissions/catalogue.json");
  for (const auto& row : table.at("groups").as_array()) {
    rows.push_back({as<std::string>(row.at("group")), as<std::size_t>(row.at("commands")),
                    as<std::size_t>(row.at("permissions")), as<std::size_t>(row.at("default entries"))});
  }
  return rows;
}

// "core:window" is in permissions/core-window.json.
inline GroupFixture group_fixture(std::string_view group) {
  std::string file(group);
  for (char& c : file) {
    if (c == ':') c = '-';
  }
  const boost::json::value j = load("permissions/" + file + ".json");
  GroupFixture g;
  g.group = as<std::string>(j.at("group"));
  if (!j.at("command group").is_null()) g.command_group = as<std::string>(j.at("command group"));
  g.default_set = as<std::vector<std::string>>(j.at("default"));
  g.commands = as<std::vector<std::string>>(j.at("commands"));
  g.without_handler = as<std::vector<std::string>>(j.at("without handler"));
  return g;
}

// The ten groups in catalogue order.
inline std::vector<GroupFixture> group_fixtures() {
  std::vector<GroupFixture> groups;
  for (const CatalogueRow& row : catalogue_rows()) groups.push_back(group_fixture(row.group));
  return groups;
}

inline bool contains(const std::vector<std::string>& list, std::string_view item) {
  for (const std::string& s : list) {
    if (s == item) return true;
  }
  return false;
}

// The naming rule: command "set_title" has "allow-set-title" and "deny-set-title".
inline std::string permission_id(std::string_view prefix, std::string_view command) {
  std::string id(prefix);
  for (char c : command) id += c == '_' ? '-' : c;
  return id;
}

// A window's settings as JSON objects, the defaults or the main window's
// values (column 1 or 2 of window_settings.json).
inline boost::json::value window_settings_column(std::size_t column) {
  boost::json::object object;
  const boost::json::value table = load("window_settings.json");
  for (const auto& row : table.at("fields").as_array()) {
    object[row.at(0).as_string()] = row.at(column);
  }
  return object;
}
inline boost::json::value default_window_settings() { return window_settings_column(1); }
inline boost::json::value main_window_settings() { return window_settings_column(2); }

}  // namespace fixtures
