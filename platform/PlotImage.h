// Renders a plot state to an image file (.png, .svg or .pdf by extension) with no display.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/WindowServices.h"

class CPlotState;
class QByteArray;

// Whether path names an image RenderPlotToFile writes (.png, .svg, .pdf; any case).
bool IsPlotImagePath(const std::string& path);

// The plot as the window would paint it in a client area of width × height, without the
// selector circles. false, with *error set, when the file cannot be written.
bool RenderPlotToFile(CPlotState& state, const std::string& path, int width, int height,
                      std::string* error);

// A metafile recorded in memory for a picture of window, with the text metrics of a
// 96-dpi screen.
std::unique_ptr<MetafileRecorder> NewScreenMetafile(const RECT& window);

// What draw paints on a surface of box's size, as an SVG document.
QByteArray DrawingAsSvg(const std::function<void(Surface&)>& draw, const RECT& box);
