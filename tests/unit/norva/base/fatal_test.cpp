/*
 * Covers process-level helpers. fatal and allocation_failed print a report and abort.
 * set_current_thread_name keeps the full name for current_thread_name while the system gets a
 * shortened one. prepare_process reopens closed descriptors 0 to 2 and names the thread main,
 * system_arguments exposes argv, and StateStore keeps the first value of each type.
 */
#include "norva/base/fatal.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <thread>

#include "norva/base/process_args.hpp"
#include "norva/base/state_store.hpp"

namespace {

TEST(FatalDeathTest, ReportNamesTheThreadAndPositionThenAborts) {
  // The block runs in a child that must die. The pattern expects the thread's name, a numeric id
  // and file:line:column from the position argument, with parentheses escaped for the regex.
  EXPECT_DEATH(
      {
        std::thread t([] {
          norva::set_current_thread_name("generated norva context creation");
          norva::fatal("called `Result::unwrap()` on an `Err` value: bad", {"src/main/main.cpp", 8, 14});
        });
        t.join();
      },
      "thread 'generated norva context creation' \\([0-9]+\\) failed at src/main/main.cpp:8:14:\n"
      "called `Result::unwrap\\(\\)` on an `Err` value: bad");
}

TEST(FatalDeathTest, AllocationFailureReportsTheSize) {
  EXPECT_DEATH(norva::allocation_failed(123456), "memory allocation of 123456 bytes failed");
}

// Linux limits thread names to 16 bytes including the NUL, so the system keeps the first 15
// characters, generated norva.
TEST(ThreadNameTest, KeepsTheWholeNameWhileTheSystemGetsFifteenBytes) {
  std::thread t([] {
    norva::set_current_thread_name("generated norva context creation");
    EXPECT_EQ(norva::current_thread_name(), "generated norva context creation");
    char os_name[32] = {};
    pthread_getname_np(pthread_self(), os_name, sizeof os_name);
    EXPECT_STREQ(os_name, "generated norva");
  });
  t.join();
}

TEST(PrepareProcessTest, ReopensClosedStandardStreams) {
  // Forking keeps the closed descriptors away from the test runner; the child reports only through
  // its exit status.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(0);
    close(1);
    close(2);
    norva::prepare_process();
    bool ok = fcntl(0, F_GETFD) != -1 && fcntl(1, F_GETFD) != -1 && fcntl(2, F_GETFD) != -1 &&
              norva::current_thread_name() == "main" && write(1, "x", 1) == 1;
    // _exit skips the parent's atexit handlers and stdio flushing in the child.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SystemArgumentsTest, AreTheProcessArguments) {
  auto args = norva::system_arguments();
  ASSERT_GE(args.argc, 1);
  ASSERT_NE(args.argv, nullptr);
  // argv[0] must name this test binary.
  EXPECT_NE(std::string(args.argv[0]).find("norva_base_test"), std::string::npos);
}

TEST(StateStoreTest, TheFirstValueOfAKindStays) {
  norva::StateStore store;
  // A second int is refused and the first stays; a type never managed gives null.
  EXPECT_TRUE(store.manage(std::make_shared<int>(1)));
  EXPECT_FALSE(store.manage(std::make_shared<int>(2)));
  EXPECT_TRUE(store.manage(std::make_shared<std::string>("s")));
  EXPECT_EQ(*store.get<int>(), 1);
  EXPECT_EQ(store.get<double>(), nullptr);
}

}  // namespace
