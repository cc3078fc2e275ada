// SHA-256 through OpenSSL's EVP interface, which uses the processor's SHA instructions.
#include "io/Sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace torven {

// Computes SHA-256 over bytes handed in pieces and gives it as hex text. Sha256Hex hashes one
// buffer, Sha256OfFile reads a file in chunks; both feed Update and end with one HexDigest. If no
// digest context could be made, Update does nothing and HexDigest returns an empty string.
struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {
  if (m_context->md) EVP_DigestInit_ex(m_context->md, EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes) {
  if (m_context->md && !bytes.empty()) EVP_DigestUpdate(m_context->md, bytes.data(), bytes.size());
}

std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!m_context->md || EVP_DigestFinal_ex(m_context->md, digest, &length) != 1) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xAB gives "a", then "b".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return hash.HexDigest();
}

std::string Sha256OfFile(const std::string& path, const std::atomic<bool>* stop) {
  // Opened without waiting (a FIFO would block here), then kept only when regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return "";
  }
  Sha256 hash;
  std::vector<char> chunk(1 << 20);
  bool ok = true;
  for (;;) {
    // Looked at before each read of up to 1 MiB, so a stop takes effect between two chunks.
    if (stop && stop->load(std::memory_order_relaxed)) {
      ok = false;
      break;
    }
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    // A read interrupted by a signal before any data arrived is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    hash.Update(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  // After an error or a stop the partial hash is discarded.
  return ok ? hash.HexDigest() : "";
}

}  // namespace torven
