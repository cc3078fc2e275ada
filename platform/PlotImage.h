// Renders a plot state to an image file (.png, .svg or .pdf by extension) with no display.
#pragma once

#include <string>

class CPlotState;

// Whether path names an image RenderPlotToFile writes (.png, .svg, .pdf; any case).
bool IsPlotImagePath(const std::string& path);

// The plot as the window would paint it in a client area of width × height, without the
// selector circles. false, with *error set, when the file cannot be written.
bool RenderPlotToFile(CPlotState& state, const std::string& path, int width, int height,
                      std::string* error);
