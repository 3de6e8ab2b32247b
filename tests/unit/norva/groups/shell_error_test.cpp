/*
 * Checks ShellError's two renderings: debug text, which quotes and escapes each value, and the
 * plain text meant for people.
 */
#include "norva/groups/shell_error.hpp"

#include <gtest/gtest.h>

namespace norva {
namespace {

TEST(ShellError, DebugTextQuotesItsValues) {
  struct Case {
    ShellError error;
    const char* debug;
  };
  const Case cases[] = {
      {ShellError::reserved_name("core"), R"(ReservedName("core"))"},
      {ShellError::plugin_initialization("path", "message"), R"(PluginInitialization("path", "message"))"},
      {ShellError::plugin_initialization("a\"b", R"(C:\dir)"), R"(PluginInitialization("a\"b", "C:\\dir"))"},
      {ShellError::plugin_initialization("", "two\nlines\t"), R"(PluginInitialization("", "two\nlines\t"))"},
      {ShellError::runtime(std::string("bell\x07", 5)), R"(Runtime("bell\u{7}"))"},
      {ShellError::runtime("héllo"), R"(Runtime("héllo"))"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.debug_text(), c.debug);
}

// A runtime error's text is its message alone. An initialisation error's text names the group
// before the message.
TEST(ShellError, TextIsForPeople) {
  EXPECT_EQ(ShellError::runtime("could not create the window").text(), "could not create the window");
  EXPECT_EQ(ShellError::plugin_initialization("menu", "busy").text(), "failed to initialise command group menu: busy");
}

}  // namespace
}  // namespace norva
