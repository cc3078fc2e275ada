// SHA-256 (FIPS 180-4) of bytes and of files: how a recipe names the inputs it was made from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torven {

class Sha256 {
 public:
  void Update(std::string_view bytes);
  // The digest as 64 lowercase hex digits; the object is spent.
  std::string HexDigest();

 private:
  void Block(const std::uint8_t* block);
  std::uint32_t m_state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t m_buffer[64] = {};
  std::size_t m_buffered = 0;
  std::uint64_t m_length = 0;  // bytes
};

std::string Sha256Hex(std::string_view bytes);
// Of a file's bytes; "" when it cannot be read.
std::string Sha256OfFile(const std::string& path);

}  // namespace torven
