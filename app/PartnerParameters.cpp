// Decoding the parameters of partner commands from the exchange block.
#include "app/PartnerParameters.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace torven {

// Each decoder copies its fixed-size value from offset 0 into a local and gives nothing if that
// read fails, so they overlay the same bytes and the command must pick the matching one.
std::optional<std::array<float, 4>> PartnerParameters::Extrema() const {
  double values[4];
  if (!m_read(0, values, sizeof values)) return std::nullopt;
  return std::array<float, 4>{static_cast<float>(values[0]), static_cast<float>(values[1]),
                              static_cast<float>(values[2]), static_cast<float>(values[3])};
}

std::optional<float> PartnerParameters::Aspect() const {
  double value;
  if (!m_read(0, &value, sizeof value)) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<std::pair<int, int>> PartnerParameters::Ticks() const {
  std::int16_t ticks[2];
  if (!m_read(0, ticks, sizeof ticks)) return std::nullopt;
  // The sign survives the widening: bytes FF FF give -1, not 65535.
  return std::make_pair(int{ticks[0]}, int{ticks[1]});
}

std::optional<Color> PartnerParameters::Colour() const {
  std::uint32_t value;
  if (!m_read(0, &value, sizeof value)) return std::nullopt;
  return Color{value};
}

std::string PartnerParameters::Text(std::size_t max) const {
  std::vector<char> text(max);
  // All max bytes must be readable: a shorter block gives "" even if its text ends early.
  if (max == 0 || !m_read(0, text.data(), max)) return "";
  // Without a NUL, all max bytes become the text.
  return std::string(text.data(), strnlen(text.data(), max));
}

}  // namespace torven
