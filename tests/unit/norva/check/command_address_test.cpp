/*
 * Table-driven tests for two address checks. One test checks how split_group_command splits an
 * address into group and command. The other checks whether passes_gate lets an address through for
 * a given origin, flag and grant. Each row streams its address, so a failure names the row.
 */
#include "norva/check/command_address.hpp"

#include <gtest/gtest.h>

namespace norva::check {
namespace {

TEST(SplitGroupCommand, PluginPrefixThenGroupAndCommand) {
  struct Case {
    const char* address;
    bool group_command;
    const char* group;
    const char* command;
  };
  // Only the exact lowercase "plugin:" prefix makes a group command. The group runs to the first
  // '|' and the command to the next '|' or the end. So "plugin:a|b|c" gives "a" and "b", and
  // "plugin:path" gives "path" with an empty command.
  const Case cases[] = {
      {"plugin:window|internal_toggle_maximize", true, "window", "internal_toggle_maximize"},
      {"plugin:__NORVA_CHANNEL__|fetch", true, "__NORVA_CHANNEL__", "fetch"},
      {"plugin:", true, "", ""},
      {"plugin:path", true, "path", ""},
      {"plugin:a|b|c", true, "a", "b"},
      {"plugin:a||b", true, "a", ""},
      {"plugin:|b", true, "", "b"},
      {"plugin", false, "", ""},
      {"Plugin:a|b", false, "", ""},
      {"version", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    auto split = split_group_command(c.address);
    // ASSERT_EQ ends the whole test on a mismatch, so later rows go unchecked until this one
    // passes.
    ASSERT_EQ(split.has_value(), c.group_command) << c.address;
    if (!split) continue;
    EXPECT_EQ(split->group, c.group) << c.address;
    EXPECT_EQ(split->command, c.command) << c.address;
  }
}

TEST(PassesGate, OnlyTheExactFetchOrAGrant) {
  constexpr auto L = OriginClass::Local;
  constexpr auto R = OriginClass::Remote;
  struct Case {
    const char* address;
    OriginClass origin;
    bool flag;
    bool granted;
    bool passes;
  };
  // Without a grant, the fetch address passes only as the whole exact text: "fetchx", "fetch|x"
  // and a trailing space all fail. Addresses that are not group commands pass from a local origin
  // without the flag. A remote origin or the flag set needs a grant. Every granted row passes.
  const Case cases[] = {
      {"plugin:__NORVA_CHANNEL__|fetch", L, false, false, true},
      {"plugin:__NORVA_CHANNEL__|fetch", R, true, false, true},
      {"plugin:__NORVA_CHANNEL__|fetchx", L, false, false, false},
      {"plugin:__NORVA_CHANNEL__|fetch|x", L, false, false, false},
      {"plugin:__NORVA_CHANNEL__|fetch ", R, false, false, false},
      {"plugin:window|close", L, false, false, false},
      {"plugin:window|close", L, false, true, true},
      {"plugin:window|close", R, false, true, true},
      {"plugin:", L, false, false, false},
      {"plugin", L, false, false, true},
      {"version", L, false, false, true},
      {"version", R, false, false, false},
      {"version", R, false, true, true},
      {"version", L, true, false, false},
      {"version", L, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(passes_gate(c.address, c.origin, c.flag, c.granted), c.passes)
        << c.address << (c.origin == L ? " local" : " remote") << (c.flag ? " flag" : "")
        << (c.granted ? " granted" : "");
  }
}

}  // namespace
}  // namespace norva::check
