// The plot on paper and in metafiles: the printed rectangle and the placeable header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/Command.h"
#include "plot/Surface.h"

namespace torven {

// The rectangle a plot W × H pixels wide takes on a page P × Q (in the page's 96-dpi units):
// the largest of the screen plot's proportions, centred. A plot without height or width
// fills the page.
Rect PrintRectangle(int plotWidth, int plotHeight, int pageWidth, int pageHeight);

constexpr std::size_t PLACEABLE_HEADER_SIZE = 22;
// The placeable metafile header for a picture of box (in layout pixels, 576 an inch) whose
// metafile has unitsPerPixel units in a pixel: the box and the inch in those units, so the
// picture has the same size whatever its grid.
std::array<std::uint8_t, PLACEABLE_HEADER_SIZE> PlaceableHeader(const Rect& box, int unitsPerPixel = 1);
// The placeable header followed by the metafile's bytes.
std::vector<std::uint8_t> MetafileFile(const Rect& box, MetafileRecorder& metafile);

// File > Print on the printer chosen, in the proportions of the screen's plot.
TORVEN_PLAIN_COMMAND(PrintCommand);
// Edit > Copy > Bitmap, Metafile, Data (the active dataset as tab-separated text) and Fit
// report (the last fit's).
TORVEN_PLAIN_COMMAND(CopyBitmapCommand);
TORVEN_PLAIN_COMMAND(CopyMetafileCommand);
TORVEN_PLAIN_COMMAND(CopyDataCommand);
TORVEN_PLAIN_COMMAND(CopyFitReportCommand);

}  // namespace torven
