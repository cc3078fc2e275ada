// The drawing surface's shared geometry.
#include "plot/Surface.h"

namespace torven {

bool EllipticRegion::Contains(Point p) const {
  // The ellipse inscribed in the box, whose right and bottom edges lie outside it.
  double w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return false;
  double cx = box.left + (w - 1) / 2.0, cy = box.top + (h - 1) / 2.0;
  double rx = w / 2.0, ry = h / 2.0;
  double dx = (p.x - cx) / rx, dy = (p.y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

}  // namespace torven
