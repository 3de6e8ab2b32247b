#pragma once
// The URL standard's percent-encode sets, as byte predicates: every byte of
// a code point above U+007E is in each of them, so UTF-8 text is encoded
// byte by byte.

#include <string>
#include <string_view>

namespace norva::url_detail {

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `c` to `out`, as "%XX" when it is in the set.
void append_encoded(std::string& out, unsigned char c, EncodeSet set);
std::string encode(std::string_view input, EncodeSet set);

inline bool is_ascii_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex(unsigned char c) { return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace norva::url_detail
