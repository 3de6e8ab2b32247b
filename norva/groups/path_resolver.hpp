#pragma once
// The shell's path resolver: pure POSIX path text operations, no file system
// access. "/" separates components.

#include <string>
#include <string_view>
#include <vector>

namespace norva {

class PathResolver {
 public:
  // The last component, trailing "/" ignored; "/" for a path of only "/",
  // "" for "". A non-empty ext is removed from the end when the component is
  // longer than it.
  std::string basename(std::string_view path, std::string_view ext = {}) const;
  // Everything before the last component, trailing "/" removed; "." when
  // there is none, "/" at the root.
  std::string dirname(std::string_view path) const;
  // The last component from its last "." on ("a.tar.gz" -> ".gz"); "" when it
  // has none or only a leading one (".profile", "..").
  std::string extname(std::string_view path) const;
  bool is_absolute(std::string_view path) const;
  // The non-empty parts joined by "/" and normalised; "." for none.
  std::string join(const std::vector<std::string>& parts) const;
  // Drops empty and "." components, resolves ".." against the previous one
  // (at the root it stays at the root), keeps a trailing "/"; "." for an
  // empty result of a relative path.
  std::string normalize(std::string_view path) const;
};

}  // namespace norva
