// Renders a plot state to an image file (by extension) with no display.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/WindowServices.h"

class QByteArray;
class QImage;

namespace torven {

class PlotState;

// The plot without the selector circles, as the window would paint it in a client area of
// size's pixels at 96 dpi, scaled to size.dpi (a 300-dpi image of 2400 pixels is the 768-pixel
// plot, sharper), as the bytes of an image kind: "SVG", "PDF" or any Qt's image writer has
// here ("PNG", "JPG", …). false with the reason when it cannot be made.
// A recipe (when given) goes with the picture: a PNG's text chunk "Torven recipe", an SVG's
// <metadata>, a PDF's XMP metadata.
bool RenderPlot(PlotState& state, const std::string& upperExtension, const ImageSize& size,
                QByteArray& bytes, std::string& error, const std::string& recipe = "");
// The same into a file, of the kind its extension names (any case). Failed when the file
// cannot be written or this machine has no writer for its kind.
WriteResult RenderPlotToFile(PlotState& state, const std::string& path, const ImageSize& size,
                             const std::string& recipe = "");

// The same pixels as an RGB32 image in 8-bit indexes into a table of its colours, or a null
// image when it holds more than 256 colours (or is of another format).
QImage PaletteImage(const QImage& image);

// A metafile recorded in memory for a picture of window, with the text metrics of a
// 96-dpi screen.
std::unique_ptr<MetafileRecorder> NewScreenMetafile(const Rect& window);

// What draw paints on a surface of box's size, as an SVG document.
QByteArray DrawingAsSvg(const std::function<void(Surface&)>& draw, const Rect& box);

}  // namespace torven
