#pragma once
// Mutations of one part of an input, for the targets' own mutators: the
// part is changed and the input written again around it, so that the other
// parts (a right key, a known page, well-formed headers) stay as they were.
// Byte mutations of the whole input mostly break those, and a fault behind
// them goes unseen in a short run.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace fuzz {

// Pieces of the command address and its wire forms, put in whole: a second
// "|" or an encoded one rarely comes from a byte mutation.
inline constexpr std::string_view kCommandPieces[] = {
    "|", "%7C", "%7c", ":", "%3A", "plugin:", "__NORVA_CHANNEL__", "fetch", "%", "%FF", "%C3%A9", "/", "?", "#",
    "\xC3\xA9", "\xFF", " ",
};

inline std::string mutate_text(std::string_view given, std::minstd_rand& random) {
  std::string text = given.empty() ? std::string("x") : std::string(given);
  switch (random() % 8) {
    case 0:
    case 1: {
      std::string_view piece = kCommandPieces[random() % std::size(kCommandPieces)];
      text.insert(random() % (text.size() + 1), piece);
      return text;
    }
    case 2:
      return text + text;  // longer than byte mutations make it
    default: {
      std::string buffer = text;
      buffer.resize(text.size() * 2 + 16);
      buffer.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(buffer.data()), text.size(), buffer.size()));
      return buffer;
    }
  }
}

}  // namespace fuzz
