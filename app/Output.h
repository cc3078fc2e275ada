// The plot on paper and in metafiles: the printed rectangle and the placeable header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plot/Surface.h"

namespace torven {

// The rectangle a plot W × H pixels wide on a screen S pixels wide takes on a page P × Q:
// the same fraction of the page width as of the screen, the screen's proportions, centred.
// A plot without height or width gives an empty rectangle at the page's centre.
RECT PrintRectangle(int plotWidth, int plotHeight, int screenWidth, int pageWidth, int pageHeight);

constexpr std::size_t PLACEABLE_HEADER_SIZE = 22;
// The placeable metafile header for a picture of box at 576 units per inch.
std::array<std::uint8_t, PLACEABLE_HEADER_SIZE> PlaceableHeader(const RECT& box);
// The placeable header followed by the metafile's bytes.
std::vector<std::uint8_t> MetafileFile(const RECT& box, const std::vector<std::uint8_t>& metafile);

}  // namespace torven
