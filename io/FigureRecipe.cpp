// Reading the recipe of a picture file chunk by chunk, never more than the recipe's bound.
#include "io/FigureRecipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace torven {

namespace {

// Reads n bytes at offset; false when the file ends before them or cannot be read.
bool ReadAt(int fd, std::uint64_t offset, char* out, std::size_t n) {
  while (n > 0) {
    const ssize_t got = pread(fd, out, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

std::uint32_t BigEndian32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(p[i]);
  return v;
}

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// The text of the PNG's international text chunk with the recipe's key, uncompressed. Only the
// chunks' headers are read on the way to it.
std::optional<std::string> RecipeInPng(int fd, std::uint64_t size, const std::atomic<bool>* stop) {
  const std::string key = std::string(kFigureRecipeKey) + std::string(3, '\0');  // and no compression
  for (std::uint64_t at = 8; at + 12 <= size && !Stopped(stop);) {
    char header[8];
    if (!ReadAt(fd, at, header, 8)) return std::nullopt;
    const std::uint64_t length = BigEndian32(header);
    if (length > size - at - 12) return std::nullopt;
    const std::string_view type(header + 4, 4);
    if (type == "iTXt" && length >= key.size() && length <= kFigureRecipeMax + 1024) {
      std::string data(static_cast<std::size_t>(length), '\0');
      if (!ReadAt(fd, at + 8, data.data(), data.size())) return std::nullopt;
      if (data.compare(0, key.size(), key) == 0) {
        // Key, NUL, flag, method, language NUL, translated key NUL, then the text.
        const std::size_t language = data.find('\0', key.size());
        const std::size_t translated = language == std::string::npos ? language : data.find('\0', language + 1);
        if (translated == std::string::npos) return std::nullopt;
        std::string text = data.substr(translated + 1);
        if (text.size() > kFigureRecipeMax) return std::nullopt;
        return text;
      }
    }
    if (type == "IEND") break;
    at += 12 + length;
  }
  return std::nullopt;
}

// The text between the recipe's element tags in an XML or PDF file, read in pieces.
std::optional<std::string> RecipeInText(int fd, std::uint64_t size, const std::atomic<bool>* stop) {
  const std::string_view open = kFigureRecipeOpen, close = kFigureRecipeClose;
  // An escaped recipe takes at most six bytes for each of its characters ("&quot;").
  const std::size_t kEscapedMax = 6 * kFigureRecipeMax;
  std::vector<char> chunk(1 << 20);
  std::string window;   // the unsearched tail of what was read, or the recipe so far
  bool inside = false;
  std::size_t searched = 0;  // inside: the closing tag does not start before this
  for (std::uint64_t at = 0; at < size && !Stopped(stop);) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at));
    if (!ReadAt(fd, at, chunk.data(), n)) return std::nullopt;
    at += n;
    window.append(chunk.data(), n);
    if (!inside) {
      const std::size_t found = window.find(open);
      if (found == std::string::npos) {
        // Keep what could be the start of the opening tag.
        if (window.size() >= open.size()) window.erase(0, window.size() - (open.size() - 1));
        continue;
      }
      window.erase(0, found + open.size());
      inside = true;
    }
    if (const std::size_t end = window.find(close, searched); end != std::string::npos) {
      if (end > kEscapedMax) return std::nullopt;
      std::string text = XmlUnescaped(window.substr(0, end));
      if (text.size() > kFigureRecipeMax) return std::nullopt;
      return text;
    }
    if (window.size() > kEscapedMax + close.size()) return std::nullopt;
    searched = window.size() >= close.size() ? window.size() - (close.size() - 1) : 0;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadFigureRecipe(const std::string& path, const std::atomic<bool>* stop) {
  // Opened without waiting (a FIFO would block here), then read only when regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> recipe;
  struct stat info {};
  char signature[8];
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size >= 8 && ReadAt(fd, 0, signature, 8) && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0)
      recipe = RecipeInPng(fd, size, stop);
    else
      recipe = RecipeInText(fd, size, stop);
  }
  ::close(fd);
  if (Stopped(stop)) return std::nullopt;
  return recipe;
}

std::string XmlUnescaped(std::string text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&')
      for (const auto& [entity, c] : kEntities)
        if (text.compare(i, entity.size(), entity) == 0) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string TerminalSafe(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080 … U+009F) are two bytes in UTF-8, 0xC2 then 0x80 … 0x9F.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || c1) {
      const auto shown = c1 ? static_cast<unsigned char>(text[++i]) : c;
      out += "\\x";
      out += kHex[shown >> 4];
      out += kHex[shown & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace torven
