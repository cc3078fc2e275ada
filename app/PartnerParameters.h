// What partner commands sent with lParam 1 read from the start of the exchange block: the
// decoding in one place, apart from what the commands then do.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "plot/Surface.h"

namespace torven {

class PartnerParameters {
 public:
  // read(offset, out, n): n bytes of the attached block at offset; false when it is not
  // attached or does not hold them.
  using Reader = std::function<bool(std::size_t offset, void* out, std::size_t n)>;
  explicit PartnerParameters(Reader read) : m_read(std::move(read)) {}

  // Each is empty when the block does not hold it.
  std::optional<std::array<float, 4>> Extrema() const;  // four f64: xmin, ymin, xmax, ymax
  std::optional<float> Aspect() const;                   // one f64
  std::optional<std::pair<int, int>> Ticks() const;     // two i16
  std::optional<Color> Colour() const;                   // u32 0x00BBGGRR
  // The text at the start, up to its NUL within max bytes; empty when none.
  std::string Text(std::size_t max) const;

 private:
  Reader m_read;
};

}  // namespace torven
