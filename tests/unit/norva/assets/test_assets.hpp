/*
 * PhfStorage owns a hash key, displacements and entries so that map() can hand out a PhfMap that
 * views them. lay_out runs build_phf over the items' keys and copies the items into the order it
 * returns. The Brotli fixtures and text_of let tests compare decoded bytes with plain text.
 */
#pragma once
// Small asset tables for tests: laid out with the generator, held here so
// the maps' spans stay valid for the test's life.

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "norva/assets/asset_table.hpp"
#include "norva/assets/phf_builder.hpp"

namespace norva::test {

template <class V>
struct PhfStorage {
  // A key of 0 with no displacements is what a failed lay_out returns; a map without displacements
  // finds nothing.
  std::uint64_t key = 0;
  std::vector<PhfDisplacement> disps;
  std::vector<std::pair<std::string_view, V>> entries;

  // The map views these vectors, so the storage must outlive it and stay unchanged while it is in
  // use.
  PhfMap<std::string_view, V> map() const { return {key, disps, entries}; }
};

// Keys are views into the items, so the items' strings must outlive the storage.
template <class V>
PhfStorage<V> lay_out(const std::vector<std::pair<std::string_view, V>>& items) {
  std::vector<std::string_view> keys;
  for (const auto& item : items) keys.push_back(item.first);
  auto layout = build_phf(keys);
  if (!layout) {
    ADD_FAILURE() << layout.error();
    // A builder error, such as a repeated key, becomes a nonfatal failure plus empty storage, so
    // the test goes on with a map that finds nothing.
    return {};
  }
  PhfStorage<V> storage{layout->key, layout->disps, {}};
  // order gives, for each slot, the index of the input item placed there, so entries follow the
  // hash layout rather than input order.
  for (std::size_t i : layout->order) storage.entries.push_back(items[i]);
  return storage;
}

// Brotli streams made with the reference encoder at quality 11.
inline constexpr std::uint8_t kIndexHtml[] = {0x1b, 0x21, 0x00, 0xf8, 0xa5, 0x5e, 0x78, 0x5a, 0x90, 0x42, 0x28,
                                              0x11, 0x46, 0x2f, 0x80, 0x81, 0x0a, 0x41, 0x38, 0x8d, 0x0b};
inline constexpr std::string_view kIndexHtmlText = "<!doctype html><title>home</title>";
inline constexpr std::uint8_t kMainJs[] = {0x8b, 0x09, 0x80, 0x63, 0x6f, 0x6e, 0x73, 0x6f, 0x6c, 0x65, 0x2e, 0x6c,
                                           0x6f, 0x67, 0x28, 0x27, 0x6d, 0x61, 0x69, 0x6e, 0x27, 0x29, 0x3b, 0x03};
inline constexpr std::string_view kMainJsText = "console.log('main');";
inline constexpr std::uint8_t kAboutHtml[] = {0x1b, 0x0b, 0x00, 0xf8, 0x25, 0x79, 0x7c, 0xe0,
                                              0x4a, 0x90, 0x4d, 0xca, 0x86, 0x66, 0x3a, 0x06};
inline constexpr std::string_view kAboutHtmlText = "<p>about</p>";
inline constexpr std::uint8_t kDocsHtml[] = {0x0b, 0x05, 0x80, 0x3c, 0x70, 0x3e, 0x64, 0x6f,
                                             0x63, 0x73, 0x3c, 0x2f, 0x70, 0x3e, 0x03};
inline constexpr std::string_view kDocsHtmlText = "<p>docs</p>";
inline constexpr std::uint8_t kSpaceHtml[] = {0x8b, 0x04, 0x80, 0x3c, 0x70, 0x3e, 0x61,
                                              0x20, 0x62, 0x3c, 0x2f, 0x70, 0x3e, 0x03};
inline constexpr std::string_view kSpaceHtmlText = "<p>a b</p>";
inline constexpr std::uint8_t kEmpty[] = {0x06};
// "0123456789" 100,000 times: more than one decoding chunk.
inline constexpr std::uint8_t kBig[] = {0x5b, 0x3f, 0x42, 0x8f, 0x5f, 0xdc, 0x60, 0x6c, 0x5e, 0xd2, 0x88,
                                        0x03, 0x43, 0x01, 0xe0, 0x73, 0x1e, 0x40, 0x39, 0x9d, 0xbd, 0x07};

// A view over the vector's buffer, so the vector must outlive the returned text.
inline std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace norva::test
