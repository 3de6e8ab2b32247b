// glob_matches, declared in url_pattern.hpp beside the other grant matcher.

#include "norva/acl/url_pattern.hpp"

namespace norva {
namespace {

constexpr auto npos = std::string_view::npos;

struct Char {
  char32_t code;
  std::size_t size;
};

// The UTF-8 character at i; a byte that starts no well-formed sequence
// stands for itself, so any label can be matched.
Char char_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t size = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (i + size > s.size()) size = 1;
  for (std::size_t k = 1; k < size; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) size = 1;
  }
  if (size == 1) return {b, 1};
  char32_t code = b & (0x7F >> size);
  for (std::size_t k = 1; k < size; ++k) code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {code, size};
}

// One past the "]" that closes the set opening at i, or npos.
std::size_t set_end(std::string_view p, std::size_t i) {
  std::size_t j = i + 1;
  if (j < p.size() && (p[j] == '!' || p[j] == '^')) ++j;
  if (j < p.size() && p[j] == ']') ++j;
  j = p.find(']', j);
  return j == npos ? npos : j + 1;
}

// set: the text between "[" and "]".
bool in_set(std::string_view set, char32_t c) {
  bool negated = !set.empty() && (set.front() == '!' || set.front() == '^');
  if (negated) set.remove_prefix(1);
  bool found = false;
  for (std::size_t i = 0; i < set.size();) {
    Char low = char_at(set, i);
    i += low.size;
    if (i + 1 < set.size() && set[i] == '-') {
      Char high = char_at(set, i + 1);
      i += 1 + high.size;
      found = found || (low.code <= c && c <= high.code);
    } else {
      found = found || low.code == c;
    }
  }
  return found != negated;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view label) {
  // Left to right; on a mismatch the last "*" takes one more character.
  std::size_t p = 0, l = 0;
  std::size_t star_p = npos, star_l = 0;
  while (l < label.size()) {
    if (p < pattern.size()) {
      char pc = pattern[p];
      if (pc == '*') {
        star_p = ++p;
        star_l = l;
        continue;
      }
      Char lc = char_at(label, l);
      if (pc == '?') {
        ++p;
        l += lc.size;
        continue;
      }
      std::size_t end = pc == '[' ? set_end(pattern, p) : npos;
      if (end != npos) {
        if (in_set(pattern.substr(p + 1, end - p - 2), lc.code)) {
          p = end;
          l += lc.size;
          continue;
        }
      } else if (pc == label[l]) {
        ++p;
        ++l;
        continue;
      }
    }
    if (star_p == npos) return false;
    p = star_p;
    star_l += char_at(label, star_l).size;
    l = star_l;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace norva
