// Progress and stopping of long operations.
#include "data/WorkControl.h"

#include <algorithm>

namespace torven {

WorkControl WorkControl::Part(double from, double to) const {
  WorkControl part = *this;
  part.m_from = m_from + (m_to - m_from) * from;
  part.m_to = m_from + (m_to - m_from) * to;
  return part;
}

void WorkControl::Report(double fraction) const {
  if (!m_progress) return;
  const double at = m_from + (m_to - m_from) * std::clamp(fraction, 0.0, 1.0);
  m_progress->store(at, std::memory_order_relaxed);
}

}  // namespace torven
