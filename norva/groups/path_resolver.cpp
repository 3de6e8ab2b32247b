/*
 * Works purely on the text of "/"-separated paths. basename, dirname and extname drop trailing
 * slashes and split at the last one, while join and normalize rebuild a path from its components.
 */
#include "norva/groups/path_resolver.hpp"

namespace norva {
namespace {

std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The last component; "/" for the root alone.
std::string_view last_component(std::string_view path) {
  path = strip_trailing_slashes(path);
  if (path == "/") return path;
  // With no slash at all, the whole path is the component.
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string PathResolver::basename(std::string_view path, std::string_view ext) const {
  std::string_view name = last_component(path);
  // The component must be strictly longer than ext: basename("x.txt", ".txt") gives "x", but
  // ".txt" with that ext stays ".txt".
  if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) name.remove_suffix(ext.size());
  return std::string(name);
}

std::string PathResolver::dirname(std::string_view path) const {
  path = strip_trailing_slashes(path);
  auto slash = path.rfind('/');
  // "a/b/" becomes "a/b", whose slash is at 1, so "a/" is stripped to "a". For "/a" the cut leaves
  // "/", which the strip keeps.
  if (slash == std::string_view::npos) return ".";
  path = strip_trailing_slashes(path.substr(0, slash + 1));
  return std::string(path);
}

std::string PathResolver::extname(std::string_view path) const {
  std::string_view name = last_component(path);
  auto dot = name.rfind('.');
  // A dot at 0 covers ".profile". ".." needs its own check because its last dot is at 1.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return "";
  return std::string(name.substr(dot));
}

bool PathResolver::is_absolute(std::string_view path) const { return !path.empty() && path.front() == '/'; }

std::string PathResolver::join(const std::vector<std::string>& parts) const {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  // Empty parts are skipped, so {"a", "", "b"} joins to "a/b" before normalising.
  return joined.empty() ? "." : normalize(joined);
}

std::string PathResolver::normalize(std::string_view path) const {
  if (path.empty()) return ".";
  const bool absolute = path.front() == '/';
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // "<=" lets the text after the last slash be read, and after a trailing slash that text is an
  // empty part.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // ".." cancels the previous kept part unless that part is itself "..", so "../.." stays. At
      // an absolute root it is dropped: "/../a" gives "/a".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // "a/../" keeps nothing and had a trailing slash, so it gives "./".
  if (out.empty()) return trailing ? "./" : ".";
  // "/" already ends in a slash, so none is added.
  if (trailing && out != "/") out += '/';
  return out;
}

}  // namespace norva
