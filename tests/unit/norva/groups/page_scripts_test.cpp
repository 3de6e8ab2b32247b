// The group scripts as the page gets them, run under node: their syntax, and
// the behaviour a bare stand-in for the page can show.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "norva/bridge/page_scripts.hpp"
#include "norva/groups/default_groups.hpp"
#include "norva/groups/group_store.hpp"

namespace norva {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool have_node() { return std::system("node --version > /dev/null 2>&1") == 0; }

// Runs node with these arguments and returns its exit status, output in out.
int run_node(const std::string& args, std::string& out) {
  FILE* pipe = ::popen(("node " + args + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return ::pclose(pipe);
}

std::string write_temp(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

// The four group scripts wrapped the way the web view receives them.
std::vector<std::string> wrapped_group_scripts() {
  GroupStore store;
  for (auto& group : default_groups()) {
    EXPECT_TRUE(store.register_group(std::move(group), AppHandle{}));
  }
  std::vector<std::string> sources;
  for (const GroupScript& s : store.scripts()) sources.push_back(s.source);
  std::vector<std::string> all = bridge::webview_page_scripts("main", "main", false, SecuritySettings{}, "", sources);
  EXPECT_GE(all.size(), sources.size());
  return {all.end() - static_cast<std::ptrdiff_t>(sources.size()), all.end()};
}

class GroupScriptsInNode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_node()) GTEST_SKIP() << "node is not installed";
    scripts = wrapped_group_scripts();
    ASSERT_EQ(scripts.size(), 4u);
  }
  void run_with(const char* harness, const std::string& scripts_text) {
    std::string program = read_file(std::string(QUILLMARSH_SOURCE_DIR) + "/tests/unit/norva/groups/" + harness);
    ASSERT_FALSE(program.empty());
    std::string path = write_temp(harness, program + "\n" + scripts_text + "\nrunCases()\n");
    std::string out;
    EXPECT_EQ(run_node(path, out), 0) << out;
  }
  std::vector<std::string> scripts;  // path, event, window, webview
};

TEST_F(GroupScriptsInNode, EachParses) {
  const char* names[] = {"path", "event", "window", "webview"};
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    std::string path = write_temp(std::string("group-") + names[i] + ".js", scripts[i]);
    std::string out;
    EXPECT_EQ(run_node("--check " + path, out), 0) << names[i] << ": " << out;
  }
}

TEST_F(GroupScriptsInNode, PathEventAndPrintGlobals) {
  run_with("group_globals_harness.js", scripts[0] + "\n" + scripts[1] + "\n" + scripts[3]);
}

TEST_F(GroupScriptsInNode, DragRegionRules) { run_with("drag_region_harness.js", scripts[2]); }

}  // namespace
}  // namespace norva
