// The block of floats that holds a dataset's points: owned, zero-filled, freed as it was had.
#pragma once

#include <cstddef>
#include <utility>

namespace torven {

// Zero-filled floats from AllocateZeroed, released with the size they were had with (a large
// block is mapped on its own, a small one comes from the heap). Moves, never copies. An empty
// buffer holds no block; one that could not be had is empty too.
class PointBuffer {
 public:
  PointBuffer() = default;
  // count zeroed floats; empty when the memory cannot be had.
  explicit PointBuffer(std::size_t count);
  ~PointBuffer();
  PointBuffer(PointBuffer&& other) noexcept { swap(other); }
  PointBuffer& operator=(PointBuffer&& other) noexcept {
    PointBuffer gone(std::move(other));
    swap(gone);
    return *this;
  }
  PointBuffer(const PointBuffer&) = delete;
  PointBuffer& operator=(const PointBuffer&) = delete;

  float* Data() const { return m_data; }
  std::size_t Bytes() const { return m_bytes; }
  explicit operator bool() const { return m_data != nullptr; }
  void swap(PointBuffer& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_bytes, other.m_bytes);
  }

 private:
  float* m_data = nullptr;
  std::size_t m_bytes = 0;
};

}  // namespace torven
