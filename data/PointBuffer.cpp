// The block of floats that holds a dataset's points.
#include "data/PointBuffer.h"

#include <cstdint>

#include "data/LargeAlloc.h"

namespace torven {

PointBuffer::PointBuffer(std::size_t count) {
  if (count > SIZE_MAX / sizeof(float)) return;
  m_data = static_cast<float*>(AllocateZeroed(count * sizeof(float)));
  if (m_data) m_bytes = count * sizeof(float);
}

PointBuffer::~PointBuffer() {
  if (m_data) ReleaseZeroed(m_data, m_bytes);
}

}  // namespace torven
