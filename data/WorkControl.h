// How far a long operation has come, and whether the user stopped it, shared with the window.
#pragma once

#include <atomic>
#include <cstddef>

namespace torven {

// The progress and stop flag of one run of an operation: the operation runs on one thread,
// the window reads the progress and sets the flag on another. A control made by default
// reports nowhere and never stops.
class WorkControl {
 public:
  WorkControl() = default;
  WorkControl(const std::atomic<bool>* stop, std::atomic<double>* progress)
      : m_stop(stop), m_progress(progress) {}

  // The stretch [from, to] of this work's progress (both 0 … 1) as a work of its own: a
  // phase of an operation reports 0 … 1 of itself.
  WorkControl Part(double from, double to) const;

  bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

  // Notes that done of total steps are done; false when the work is to stop. Cheap enough
  // to call at every step: the shared values are touched once in 4096 steps.
  bool Going(std::size_t done, std::size_t total) const {
    return done % 4096 != 0 ||
           At(total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
  }

  // Notes that fraction (0 … 1) of this work is done; false when the work is to stop.
  bool At(double fraction) const {
    Report(fraction);
    return !Stopped();
  }

  // Sets the progress to fraction (0 … 1) of this work.
  void Report(double fraction) const;

 private:
  const std::atomic<bool>* m_stop = nullptr;
  std::atomic<double>* m_progress = nullptr;
  double m_from = 0, m_to = 1;
};

}  // namespace torven
