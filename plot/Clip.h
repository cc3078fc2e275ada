// Cutting a line segment to a rectangle in double precision, so that what is left of a
// segment with far-away ends still lies on the mathematical line.
#pragma once

namespace torven {

struct DPOINT {
  double x = 0;
  double y = 0;
};

// An axis-parallel box, edges included.
struct DBOX {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// Cuts a → b to the part inside box (Liang–Barsky); false when nothing of it is inside or an
// end is not finite. The ends that were inside stay exactly as they were.
bool ClipSegment(DPOINT& a, DPOINT& b, const DBOX& box);

// A device coordinate from a mapped value: truncated toward zero, values beyond any device
// held inside ±2^30, NaN as 0.
inline int ToDevice(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v == v)) return 0;
  if (v > kLimit) return static_cast<int>(kLimit);
  if (v < -kLimit) return -static_cast<int>(kLimit);
  return static_cast<int>(v);  // truncation toward zero
}

}  // namespace torven
