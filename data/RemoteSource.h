// Points a dataset keeps elsewhere (a table in a database): asked for a view, it answers a few
// points that a line drawn through them draws, pixel for pixel, as the line through all of
// its points in that view does.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace torven {

// A view's x as the plot maps it: device x = (x − origin) · pixels / extent + edge, truncated
// toward zero to a column; the view shows x from low to high (its window).
struct ColumnMap {
  double origin = 0, pixels = 1, extent = 1, edge = 0;
  float low = 0, high = 0;
  int width = 0;         // the view's columns; above twice as many points a column is summed up
  bool columns = true;   // false: the points themselves (a log x axis, a polar view)
  bool logY = false;     // a log y axis: a y of 0 or less has no place and breaks the line
  bool operator==(const ColumnMap&) const = default;
};

class RemoteSource {
 public:
  virtual ~RemoteSource() = default;
  // x, y pairs in x order (the points in view with the last one before and the first one
  // after it); false with the reason when the source cannot answer.
  // Waits for them.
  virtual bool ViewPoints(const ColumnMap& map, std::vector<float>& points, std::string& error) = 0;
  // The same without waiting: true when the view's own points are at hand (a view seen);
  // otherwise the view is asked for beside the caller (a view asked before and not made yet
  // is dropped) and ready is called, from another thread, once it is made or has failed;
  // points are then the last view made (drawn meanwhile), empty when there is none.
  virtual bool AskView(const ColumnMap& map, std::vector<float>& points, std::function<void()> ready) = 0;
  // Whether a view asked for is being made.
  virtual bool Asking() const = 0;
  // Stops the view being made (Esc); ready is not called for it.
  virtual void StopAsking() = 0;
  // What the points are and where they are ("clickhouse://…"), for messages.
  virtual std::string Where() const = 0;
  // How many points there are (as last counted).
  virtual long long Rows() const = 0;
  // Why the last view could not be made ("" when it was).
  virtual std::string LastError() const = 0;
};

}  // namespace torven
