// SHA-256 of bytes and of files (OpenSSL's libcrypto): how a recipe names the inputs it was
// made from.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace torven {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(std::string_view bytes);
  // The digest as 64 lowercase hex digits; the object is spent.
  std::string HexDigest();

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
};

std::string Sha256Hex(std::string_view bytes);
// Of a regular file's bytes; "" when it cannot be read, is no regular file (a pipe or a
// device may never end), or *stop was set while reading.
std::string Sha256OfFile(const std::string& path, const std::atomic<bool>* stop = nullptr);

}  // namespace torven
