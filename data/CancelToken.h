// The stop flag of one job (reading a file, an operation, a script), owned by whoever runs it.
#pragma once

#include <atomic>

namespace torven {

// Set from any thread (Esc, Cancel, a quit signal); the job polls it and stops. Whoever starts
// a job resets its token first.
class CancelToken {
 public:
  void Cancel() { m_flag.store(true); }
  void Reset() { m_flag.store(false); }
  bool Cancelled() const { return m_flag.load(std::memory_order_relaxed); }
  // For the readers and loops that poll a flag.
  const std::atomic<bool>* Flag() const { return &m_flag; }

 private:
  std::atomic<bool> m_flag{false};
};

}  // namespace torven
