/*
 * Renders a ShellError two ways: debug_text names the kind and shows its values in escaped quotes,
 * and text builds a sentence from them. Both switch on the kind and fall through to the Runtime
 * form after the switch.
 */
#include "norva/groups/shell_error.hpp"

namespace norva {
namespace {

// A value as a debug text shows it: in quotes, with quotes, backslashes and
// control characters escaped so the report stays on one line.
std::string quoted(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    // The unsigned byte lets values of 0x80 and up pass as printable, so UTF-8 bytes are copied
    // unchanged.
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\u{";
          if (byte >= 0x10) out += hex[byte >> 4];
          out += hex[byte & 0xf];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string ShellError::debug_text() const {
  switch (kind) {
    case Kind::ReservedName: return "ReservedName(" + quoted(name) + ")";
    case Kind::PluginInitialization: return "PluginInitialization(" + quoted(name) + ", " + quoted(message) + ")";
    case Kind::Runtime: break;
  }
  return "Runtime(" + quoted(message) + ")";
}

std::string ShellError::text() const {
  switch (kind) {
    // This sentence puts the name in as it is, unquoted and unescaped.
    case Kind::ReservedName: return "command group name " + name + " is reserved";
    case Kind::PluginInitialization: return "failed to initialise command group " + name + ": " + message;
    case Kind::Runtime: break;
  }
  return message;
}

}  // namespace norva
