// Byte order of binary files: the suite's binary files are written in the
// writing machine's native order, so files from a big-endian machine arrive
// here with every 32-bit word reversed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline std::uint32_t byteSwap32(std::uint32_t word) { return __builtin_bswap32(word); }

// Reverses every 32-bit word of a buffer in place.
inline void swapWordsInPlace(std::uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) words[i] = __builtin_bswap32(words[i]);
}

// The 32-bit word at bytes[0..3], in this machine's order or reversed.
inline std::uint32_t loadWord(const unsigned char* bytes, bool swapped) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return swapped ? __builtin_bswap32(word) : word;
}
