// The wall-clock time one call of a function takes, for the benchmark programs.
#pragma once

#include <chrono>

namespace torven {

template <class F>
double Seconds(F f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace torven
