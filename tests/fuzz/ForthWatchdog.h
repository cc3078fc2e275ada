// A watchdog for the Forth fuzz targets: interrupts the engine when a run takes longer than
// its budget, so that endless loops end as interrupted runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "forth/ForthVm.h"

namespace torven {

class Watchdog {
 public:
  Watchdog() : m_thread([this] { Loop(); }) {}
  void Arm(ForthEngine& engine) {
    engine.ClearInterrupt();
    Arm([&engine] { engine.Interrupt(); });
  }
  // Calls stop when the run outlasts its budget.
  void Arm(std::function<void()> stop) {
    std::lock_guard lock(m_mutex);
    m_stop = std::move(stop);
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    m_armed = true;
    m_wake.notify_one();
  }
  void Disarm() {
    std::lock_guard lock(m_mutex);
    m_armed = false;
  }

 private:
  void Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      if (!m_armed) {
        m_wake.wait(lock);
      } else if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
                 std::chrono::steady_clock::now() >= m_deadline) {
        m_stop();
        m_armed = false;
      }
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::chrono::steady_clock::time_point m_deadline;
  bool m_armed = false;
  std::function<void()> m_stop;
  std::thread m_thread;
};

}  // namespace torven
