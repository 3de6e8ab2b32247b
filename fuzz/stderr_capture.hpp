#pragma once
// Holds what the code under test writes to standard error while one input
// runs, so that the oracles can read it and the run's log stays quiet.
//
// Only the C stream variable and the C++ streams are redirected, not the
// descriptor: libFuzzer keeps its own handle on the real stream and the
// sanitizers write to the descriptor, so a crash inside the check still
// reports in full.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace fuzz {

class StderrCapture {
 public:
  StderrCapture() : saved_(stderr), file_(open_memstream(&data_, &size_)) {
    if (file_ == nullptr) std::abort();
    stderr = file_;
    saved_cerr_ = std::cerr.rdbuf(&buffer_);
    saved_clog_ = std::clog.rdbuf(&buffer_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() { (void)finish(); }

  // Puts the real streams back and returns all that was written.
  std::string finish() {
    if (file_ == nullptr) return {};
    std::fflush(file_);
    std::string text(data_, size_);
    std::cerr.rdbuf(saved_cerr_);
    std::clog.rdbuf(saved_clog_);
    stderr = saved_;
    std::fclose(file_);
    std::free(data_);
    file_ = nullptr;
    return text + buffer_.str();
  }

 private:
  std::FILE* saved_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
  std::stringbuf buffer_;
  std::streambuf* saved_cerr_ = nullptr;
  std::streambuf* saved_clog_ = nullptr;
};

}  // namespace fuzz
