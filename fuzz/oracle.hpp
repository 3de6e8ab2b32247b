#pragma once
// What both targets hold every request to, whatever its input: at most one
// answer, no answer lost, and no bridge key where a page or the log can
// read it. A broken rule stops the run (libFuzzer keeps the input).

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <strings.h>

#include <boost/json.hpp>

#include "norva/bridge/template.hpp"

#include "norva/ipc/message.hpp"

namespace fuzz {

// Call only with standard error no longer captured.
[[noreturn]] inline void fail(std::string_view rule, std::string_view detail = {}) {
  std::fprintf(stderr, "\nbroken rule: %.*s\n", static_cast<int>(rule.size()), rule.data());
  if (!detail.empty()) std::fprintf(stderr, "seen: %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void require(bool holds, std::string_view rule, std::string_view detail = {}) {
  if (!holds) fail(rule, detail);
}

inline bool contains(std::string_view text, std::string_view part) {
  return !part.empty() && text.find(part) != std::string_view::npos;
}

// Nothing but one line, ended by its newline.
inline bool one_line(std::string_view text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

// Header names compare without regard to case; the first of a name counts.
inline const std::string* header(const norva::Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return &value;
  }
  return nullptr;
}

inline bool has_header(const norva::Headers& headers, std::string_view name, std::string_view value) {
  const std::string* found = header(headers, name);
  return found != nullptr && *found == value;
}

// The value of a reject: a message written as a JSON string.
inline std::optional<std::string> json_string(std::string_view text) {
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(text, ec);
  if (ec || !value.is_string()) return std::nullopt;
  return std::string(value.get_string());
}

// %XX as the byte it stands for, everything else as it is.
inline std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Where a key must not show. A page may get back what it sent itself (its
// command in a refusal, its content type, a parser's view of its body), so
// a key is only looked for when the input carries it nowhere but where a
// key belongs: `echoable` holds every other part of the input.
class KeyWatch {
 public:
  KeyWatch(std::vector<std::string> echoable, std::string_view mismatch_line)
      : echoable_(std::move(echoable)), mismatch_line_(mismatch_line) {
    // A part may come back inside a JSON string, where the last digit of an
    // escape ("\u0000") runs on into the text after it.
    std::size_t given = echoable_.size();
    for (std::size_t i = 0; i < given; ++i) {
      echoable_.push_back(norva::bridge::json_text(std::string_view(echoable_[i])));
    }
    for (std::string& part : echoable_) part = lower(part);
  }

  // Without regard to ASCII case: a media type comes back lowered.
  bool echoable(std::string_view key) const {
    std::string lowered = lower(key);
    for (const std::string& part : echoable_) {
      if (contains(part, lowered)) return true;
    }
    return false;
  }

  // The bridge key, in an answer, a script or the log.
  void bridge_key_absent(std::string_view key, std::string_view text, std::string_view where) const {
    if (!echoable(key) && contains(text, key)) fail("the bridge key shows in " + std::string(where), text);
  }

  // A key the page sent, in the log. Parts of the line written for any
  // wrong key are no evidence.
  void sent_key_absent(std::string_view key, std::string_view log) const {
    if (!echoable(key) && !contains(mismatch_line_, key) && contains(log, key)) {
      fail("a sent key shows on standard error", log);
    }
  }

 private:
  static std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }

  std::vector<std::string> echoable_;
  std::string_view mismatch_line_;
};

}  // namespace fuzz
