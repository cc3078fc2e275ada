// Finding a dataset's point nearest in x to many values, whatever the order of its x.
#pragma once

#include <cstdint>
#include <vector>

#include "data/Dataset.h"
#include "data/WorkControl.h"

namespace torven {

// Gives for each x what Dataset::FindNearest gives (the earliest point of least distance,
// distances |xi − x| rounded to floats). With x out of order the points' x are sorted once,
// so that each search takes steps that grow with the logarithm of the count, not the count
// (a scan of every point when that memory cannot be had).
class NearestSearch {
 public:
  // The sorting reports through control and stops when it says so (Stopped() tells).
  explicit NearestSearch(const Dataset& dataset, const WorkControl& control = {});
  int Find(float x) const;
  // Whether each search is quick (x in order, or sorted here).
  bool Quick() const { return m_sorted || m_dataset.IsSortedByX(); }
  bool Stopped() const { return m_stopped; }

 private:
  const Dataset& m_dataset;
  // The points with an x, in the order of x and then of position: x and position.
  std::vector<float> m_x;
  std::vector<std::int32_t> m_index;
  bool m_sorted = false;
  bool m_stopped = false;
};

}  // namespace torven
