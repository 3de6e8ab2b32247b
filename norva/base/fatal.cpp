/*
 * Gives the process one way to fail: fatal and allocation_failed write a report to descriptor 2
 * and abort, and the replaced operator new sends each failed allocation to allocation_failed
 * instead of throwing. prepare_process restores closed standard descriptors, ignores SIGPIPE,
 * gives the calling thread an alternate stack and a SIGSEGV and SIGBUS handler that reports
 * overflow of that thread's stack, names that thread "main" and sets the new-handler.
 */
#include "norva/base/fatal.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace norva {
namespace {

thread_local std::string t_name;
// Naming a thread with "" shows an empty name in the report, not "<unnamed>".
thread_local bool t_named = false;

// Loops over partial writes and retries on EINTR; any other error silently drops the rest of the
// text.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Since open takes the lowest free descriptor, calling this for 0, 1 and 2 in that order puts
// /dev/null on the closed one: with 1 and 2 closed, the opens return 1, then 2.
void reopen_if_closed(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
    int opened = ::open("/dev/null", flags);
    if (opened == -1) std::abort();
    if (opened != fd) {
      // open() returns the lowest free descriptor; anything else means the
      // standard set cannot be restored.
      std::abort();
    }
  }
}

// Main-thread stack guard: an alternate signal stack lets the SIGSEGV handler
// run after the stack is exhausted and tell an overflow from other faults.
std::uintptr_t g_stack_low = 0;
std::uintptr_t g_stack_high = 0;
// Overflow means a fault within 64 KiB either side of the stack's low end: from low - 64 KiB up to
// low + 64 KiB - 1.
constexpr std::size_t kGuardSlack = 64 * 1024;
alignas(16) char g_alt_stack[64 * 1024];

// Overflow or not, the default action is then restored and the signal raised again, so the process
// still ends by that signal.
void on_segv(int sig, siginfo_t* info, void*) {
  auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (g_stack_low != 0 && addr + kGuardSlack >= g_stack_low && addr < g_stack_low + kGuardSlack) {
    write_all(2, "\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n");
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// sigaltstack is per thread, so only the caller gets g_alt_stack. If pthread_getattr_np fails
// nothing is installed; if only the bounds cannot be read, g_stack_low stays 0 and faults are
// re-raised without the overflow message.
void install_stack_guard() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* addr = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
    g_stack_low = reinterpret_cast<std::uintptr_t>(addr);
    g_stack_high = g_stack_low + size;
  }
  pthread_attr_destroy(&attr);
  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  if (::sigaltstack(&ss, nullptr) != 0) return;
  struct sigaction sa{};
  sa.sa_sigaction = on_segv;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGSEGV, &sa, nullptr);
  ::sigaction(SIGBUS, &sa, nullptr);
}

void new_handler() {
  // The size of the failed request is not known here; operator new below
  // reports it exactly. This only covers allocations made elsewhere.
  allocation_failed(0);
}

}  // namespace

void set_current_thread_name(std::string name) {
  // Linux takes at most 15 bytes plus the terminator.
  std::string os_name = name.substr(0, 15);
  ::pthread_setname_np(::pthread_self(), os_name.c_str());
  t_name = std::move(name);
  t_named = true;
}

const std::string& current_thread_name() {
  static const std::string unnamed = "<unnamed>";
  return t_named ? t_name : unnamed;
}

// The kernel thread id; on the main thread it equals the process id.
std::uint64_t current_thread_number() {
  return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

void fatal(std::string_view message, SourcePosition where) {
  std::string report;
  report.reserve(message.size() + 128);
  report += "\nthread '";
  report += current_thread_name();
  report += "' (";
  report += std::to_string(current_thread_number());
  report += ") failed at ";
  report += where.file;
  report += ':';
  report += std::to_string(where.line);
  report += ':';
  report += std::to_string(where.column);
  report += ":\n";
  report += message;
  report += '\n';
  write_all(2, report);
  std::abort();
}

void allocation_failed(std::size_t bytes) {
  // Formats on the stack, since the heap has just failed; 96 bytes fit the text with any 20-digit
  // size.
  char buf[96];
  int n = std::snprintf(buf, sizeof buf, "memory allocation of %zu bytes failed\n", bytes);
  if (n > 0) write_all(2, std::string_view(buf, static_cast<std::size_t>(n)));
  std::abort();
}

void prepare_process() {
  // Descriptors come first so later reports on descriptor 2 have a target; with SIGPIPE ignored, a
  // write to a closed pipe fails with EPIPE and write_all gives up instead of the process dying.
  reopen_if_closed(0, O_RDWR);
  reopen_if_closed(1, O_RDWR);
  reopen_if_closed(2, O_RDWR);
  ::signal(SIGPIPE, SIG_IGN);
  install_stack_guard();
  set_current_thread_name("main");
  std::set_new_handler(new_handler);
}

}  // namespace norva

// Every failed allocation through operator new reports its size and aborts:
// no bad_alloc unwinds through the shell. The whole family is replaced so
// that every form allocates and frees through the same allocator.
namespace {

void* allocate(std::size_t size) {
  // Zero bytes still get a distinct non-null pointer; failure aborts, so even the nothrow forms
  // never return null.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  norva::allocation_failed(size);
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  auto alignment = static_cast<std::size_t>(align);
  // posix_memalign needs a multiple of sizeof(void*), so smaller alignments are raised to it.
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if (size == 0) size = 1;
  void* p = nullptr;
  if (::posix_memalign(&p, alignment, size) != 0) norva::allocation_failed(size);
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}
// Memory from malloc and from posix_memalign alike is released with free, so every delete form
// maps to it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
