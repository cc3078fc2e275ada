// Printing, the clipboard copies and metafile files.
#include "app/Output.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/Workspace.h"
#include "plot/PlotState.h"

namespace torven {

Rect PrintRectangle(int plotWidth, int plotHeight, int pageWidth, int pageHeight) {
  // The largest rectangle of the plot's proportions the page holds, centred; a plot without
  // width or height fills the page (no proportions to keep).
  int ow = pageWidth, oh = pageHeight;
  if (plotWidth > 0 && plotHeight > 0) {
    const double aspect = static_cast<double>(plotWidth) / plotHeight;
    if (pageWidth / aspect <= pageHeight)
      oh = static_cast<int>(pageWidth / aspect);
    else
      ow = static_cast<int>(pageHeight * aspect);
  }
  const int left = (pageWidth - ow) / 2, top = (pageHeight - oh) / 2;
  return Rect{left, top, left + ow, top + oh};
}

std::array<std::uint8_t, PLACEABLE_HEADER_SIZE> PlaceableHeader(const Rect& box, int unitsPerPixel) {
  const auto unit = [unitsPerPixel](int value) { return static_cast<std::uint16_t>(value * unitsPerPixel); };
  const std::uint16_t words[10] = {0xCDD7,
                                   0x9AC6,  // key 0x9AC6CDD7
                                   0,       // metafile handle
                                   unit(box.left),
                                   unit(box.top),
                                   unit(box.right),
                                   unit(box.bottom),
                                   unit(576),  // units per inch
                                   0,
                                   0};  // reserved
  std::uint16_t checksum = 0;
  for (std::uint16_t w : words) checksum ^= w;
  std::array<std::uint8_t, PLACEABLE_HEADER_SIZE> header{};
  for (int i = 0; i < 10; ++i) {
    header[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
    header[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  header[20] = static_cast<std::uint8_t>(checksum & 0xFF);
  header[21] = static_cast<std::uint8_t>(checksum >> 8);
  return header;
}

std::vector<std::uint8_t> MetafileFile(const Rect& box, MetafileRecorder& recorder) {
  const auto header = PlaceableHeader(box, recorder.UnitsPerPixel());
  const std::vector<std::uint8_t> metafile = recorder.Finish();
  std::vector<std::uint8_t> file(header.size() + metafile.size());
  std::memcpy(file.data(), header.data(), header.size());
  if (!metafile.empty()) std::memcpy(file.data() + header.size(), metafile.data(), metafile.size());
  return file;
}

CommandOutcome PrintCommand::Run(CommandContext& context, NoParams) {
  WindowServices& services = context.Services();
  std::unique_ptr<PrintJob> job = services.AskPrinter("Torven Output");
  if (!job) return Cancelled();
  Surface* printer = job->PrinterSurface();
  if (!printer) return Failure("Unable to attach to printer DC!");
  PlotState& plot = context.Plot();
  const Rect screen = plot.CurrentView()->m_rect;  // of the last screen layout
  const Rect r = PrintRectangle(screen.Width(), screen.Height(), job->PageWidth(), job->PageHeight());
  plot.Layout(r, printer);
  if (!job->StartDoc()) return Failure("StartDoc error");
  if (!job->StartPage()) return Failure("StartPage error");
  if (!plot.Draw(*printer)) services.MessageBox(FONT_NOT_AVAILABLE);
  if (!job->EndPage()) return Failure("EndPage error");
  if (!job->EndDoc()) return Failure("EndDoc error");
  plot.Touch();  // laid out for the screen again
  return Done();
}

CommandOutcome CopyBitmapCommand::Run(CommandContext& context, NoParams) {
  WindowServices& services = context.Services();
  const ClipboardOutcome r = services.CopyClientBitmap();
  if (r.inUse) return Failure("Clipboard in use by another application");
  if (r.captureFailed) services.MessageBox("Error creating bitmap");
  if (r.refused) return Failure("Error copying to clipboard");
  return Done("Plot copied to clipboard as a bitmap");
}

CommandOutcome CopyMetafileCommand::Run(CommandContext& context, NoParams) {
  WindowServices& services = context.Services();
  const Rect square{0, 0, 1000, 1000};
  std::unique_ptr<MetafileRecorder> metafile = services.CreateMetafile(square);
  if (!metafile) return Failure("Metafile creation failed!");
  PlotState& plot = context.Plot();
  // Laid out with the margins the labels' font needs, as on the screen.
  plot.Layout(square, &metafile->Drawing());
  plot.Draw(metafile->Drawing());
  // As a file with its placeable header, which is what programs here paste; and the same
  // picture as SVG: the same layout, drawn again.
  const ClipboardOutcome r = services.CopyMetafile(
      MetafileFile(square, *metafile), [&plot](Surface& s) { plot.Draw(s); }, square);
  plot.Touch();  // laid out for the screen again
  if (r.inUse) return Failure("Clipboard in use by another application");
  if (r.refused) return Failure("Error copying to clipboard");
  return Done("Display copied to clipboard as a metafile");
}

namespace {
// A value as text that reads back to the same float ("nan", "inf" for the others).
std::string ValueText(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}
}  // namespace

CommandOutcome CopyDataCommand::Run(CommandContext& context, NoParams) {
  const Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  // The text of a large dataset takes a while: made beside the window.
  std::string text;
  bool stopped = false;
  const bool made = RunOperation(context, "Copy", [&](const WorkControl& control) {
    const float* p = d->GetPoints();
    const int n = d->GetPointCount(), dimension = d->GetDimension();
    for (int i = 0; i < n && !stopped; ++i) {
      stopped = !control.Going(i, n);
      for (int k = 0; k < dimension && !stopped; ++k)
        text += ValueText(p[static_cast<std::size_t>(i) * dimension + k]) +
                (k + 1 < dimension ? "\t" : "\n");
    }
  });
  if (!made) return Cancelled();
  if (stopped) return StoppedWith("Copy stopped; the clipboard is as it was.");
  const ClipboardOutcome r = context.Services().CopyText(text);
  if (r.inUse || r.refused) return Failure("Error copying to clipboard");
  return Done(d->GetName() + " copied to clipboard as text");
}

CommandOutcome CopyFitReportCommand::Run(CommandContext& context, NoParams) {
  const std::string& report = context.FitReport();
  if (report.empty()) return Done("No fit has been made yet.");
  const ClipboardOutcome r = context.Services().CopyText(report + "\n");
  if (r.inUse || r.refused) return Failure("Error copying to clipboard");
  return Done("Fit report copied to clipboard");
}

}  // namespace torven
