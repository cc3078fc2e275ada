// Renders a plot state to an image file (by extension) with no display.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/WindowServices.h"

class QByteArray;

namespace torven {

class CPlotState;

// The plot as the window would paint it in a client area of width × height, without the
// selector circles, as .svg, .pdf or any image kind Qt's image writer has here (by the
// extension, any case). Failed when the file cannot be written or this machine has no
// writer for its kind.
WriteResult RenderPlotToFile(CPlotState& state, const std::string& path, int width,
                             int height);

// A metafile recorded in memory for a picture of window, with the text metrics of a
// 96-dpi screen.
std::unique_ptr<MetafileRecorder> NewScreenMetafile(const RECT& window);

// What draw paints on a surface of box's size, as an SVG document.
QByteArray DrawingAsSvg(const std::function<void(Surface&)>& draw, const RECT& box);

}  // namespace torven
