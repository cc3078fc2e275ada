// Printing, the clipboard copies and metafile files.
#include "app/Output.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/Text.h"
#include "app/PlotWindow.h"
#include "io/AtomicFile.h"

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

std::array<std::uint8_t, PLACEABLE_HEADER_SIZE> PlaceableHeader(const Rect& box) {
  const std::uint16_t words[10] = {0xCDD7,
                                   0x9AC6,  // key 0x9AC6CDD7
                                   0,       // metafile handle
                                   static_cast<std::uint16_t>(box.left),
                                   static_cast<std::uint16_t>(box.top),
                                   static_cast<std::uint16_t>(box.right),
                                   static_cast<std::uint16_t>(box.bottom),
                                   576,  // units per inch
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

std::vector<std::uint8_t> MetafileFile(const Rect& box, const std::vector<std::uint8_t>& metafile) {
  const auto header = PlaceableHeader(box);
  std::vector<std::uint8_t> file(header.size() + metafile.size());
  std::memcpy(file.data(), header.data(), header.size());
  if (!metafile.empty()) std::memcpy(file.data() + header.size(), metafile.data(), metafile.size());
  return file;
}

void PlotWindow::OnFilePrint() {
  std::unique_ptr<PrintJob> job = m_services.AskPrinter("Torven Output");
  if (!job) return;
  Surface* printer = job->PrinterSurface();
  if (!printer) {
    m_services.MessageBox("Unable to attach to printer DC!");
    return;
  }
  const Rect plot = m_plot->CurrentView()->m_rect;  // of the last screen layout
  const Rect r = PrintRectangle(plot.Width(), plot.Height(), job->PageWidth(), job->PageHeight());
  m_plot->Layout(r, printer);
  if (!job->StartDoc()) {
    m_services.MessageBox("StartDoc error");
    return;
  }
  if (!job->StartPage()) {
    m_services.MessageBox("StartPage error");
    return;
  }
  if (!m_plot->Draw(*printer)) m_services.MessageBox(FONT_NOT_AVAILABLE);
  if (!job->EndPage()) {
    m_services.MessageBox("EndPage error");
    return;
  }
  if (!job->EndDoc()) {
    m_services.MessageBox("EndDoc error");
    return;
  }
  m_services.Invalidate();
}

void PlotWindow::OnCopyBitmap() {
  const ClipboardOutcome r = m_services.CopyClientBitmap();
  if (r.inUse) {
    m_services.MessageBox("Clipboard in use by another application");
    return;
  }
  if (r.captureFailed) m_services.MessageBox("Error creating bitmap");
  if (r.refused)
    m_services.MessageBox("Error copying to clipboard");
  else
    m_services.SetPaneText(0, "Plot copied to clipboard as a bitmap");
}

void PlotWindow::OnCopyMetafile() {
  const Rect square{0, 0, 1000, 1000};
  std::unique_ptr<MetafileRecorder> metafile = m_services.CreateMetafile(square);
  if (!metafile) {
    m_services.MessageBox("Metafile creation failed!");
    return;
  }
  // Laid out with the margins the labels' font needs, as on the screen.
  m_plot->Layout(square, &metafile->Drawing());
  m_plot->Draw(metafile->Drawing());
  // As a file with its placeable header, which is what programs here paste; and the same
  // picture as SVG: the same layout, drawn again.
  const ClipboardOutcome r = m_services.CopyMetafile(
      MetafileFile(square, metafile->Finish()), [this](Surface& s) { m_plot->Draw(s); }, square);
  if (r.inUse)
    m_services.MessageBox("Clipboard in use by another application");
  else if (r.refused)
    m_services.MessageBox("Error copying to clipboard");
  else
    m_services.SetPaneText(0, "Display copied to clipboard as a metafile");
  m_services.Invalidate();  // lays the plot out for the screen again
}

int PlotWindow::WriteMetafile(const std::string& path) {
  const Rect client = m_services.ClientRect();
  std::unique_ptr<MetafileRecorder> metafile = m_services.CreateMetafile(client);
  if (!metafile) {
    m_services.MessageBox("Metafile creation failed!");
    return 0;
  }
  m_plot->Layout(client, &metafile->Drawing());
  m_plot->Draw(metafile->Drawing());
  const std::vector<std::uint8_t> bytes = MetafileFile(client, metafile->Finish());
  const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Encoded in memory and written beside the target, then renamed over it: no intermediate
  // file is left anywhere, and a failed write keeps the old file.
  if (const WriteResult written = WriteFileAtomically(path, file); !written.Written())
    m_services.MessageBox("Error opening output file!\n" + written.error);
  m_services.Invalidate();
  return 1;
}

}  // namespace torven

namespace torven {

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

void PlotWindow::OnCopyData() {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  // The text of a large dataset takes a while: made beside the window.
  std::string text;
  bool stopped = false;
  const bool made = RunOperation("Copy", [&](const WorkControl& control) {
    const float* p = d->GetPoints();
    const int n = d->GetPointCount(), dimension = d->GetDimension();
    for (int i = 0; i < n && !stopped; ++i) {
      stopped = !control.Going(i, n);
      for (int k = 0; k < dimension && !stopped; ++k)
        text += ValueText(p[static_cast<std::size_t>(i) * dimension + k]) +
                (k + 1 < dimension ? "\t" : "\n");
    }
  });
  if (!made) return;
  if (stopped) {
    m_services.SetPaneText(0, "Copy stopped; the clipboard is as it was.");
    return;
  }
  const ClipboardOutcome r = m_services.CopyText(text);
  if (r.inUse || r.refused)
    m_services.MessageBox("Error copying to clipboard");
  else
    m_services.SetPaneText(0, d->GetName() + " copied to clipboard as text");
}

void PlotWindow::OnCopyFitReport() {
  if (m_fitReport.empty()) {
    m_services.SetPaneText(0, "No fit has been made yet.");
    return;
  }
  const ClipboardOutcome r = m_services.CopyText(m_fitReport + "\n");
  if (r.inUse || r.refused)
    m_services.MessageBox("Error copying to clipboard");
  else
    m_services.SetPaneText(0, "Fit report copied to clipboard");
}

void PlotWindow::OnPaste() {
  const std::optional<std::string> text = m_services.ClipboardText();
  if (!text || Trimmed(*text).empty()) {
    m_services.MessageBox("The clipboard holds no text to read.");
    return;
  }
  // Read as a data file is, with the same rules: the text goes to a private file first.
  std::string folder = std::filesystem::temp_directory_path().string();
  std::string path = folder + "/torven-paste-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    m_services.MessageBox("Cannot read the clipboard: no temporary file in " + folder + ".");
    return;
  }
  const bool written = write(fd, text->data(), text->size()) == static_cast<ssize_t>(text->size());
  close(fd);
  if (written)
    ImportTextFile(path, "the clipboard", "Pasted");
  else
    m_services.MessageBox("Cannot read the clipboard: " + folder + " is full.");
  std::remove(path.c_str());
}

}  // namespace torven
