// Renders a plot state to an image file (by extension) with no display.
#include "platform/PlotImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "io/AtomicFile.h"
#include "io/FileName.h"
#include "platform/QtSurface.h"
#include "plot/WmfSurface.h"
#include "plot/PlotState.h"

namespace torven {

namespace {

void Paint(CPlotState& state, QPainter& painter, int width, int height, int dpi) {
  QtSurface surface(painter, width, dpi);
  state.Layout(RECT{0, 0, width, height}, &surface);
  state.Draw(surface);
}

}  // namespace

WriteResult RenderPlotToFile(CPlotState& state, const std::string& path, int width,
                             int height) {
  const std::string ext = UpperExtension(path);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (ext == "SVG") {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setResolution(96);
    svg.setTitle("Torven plot");
    QPainter painter(&svg);
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    Paint(state, painter, width, height, 96);
  } else if (ext == "PDF") {
    QPdfWriter pdf(&buffer);
    pdf.setResolution(96);
    pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle("Torven plot");
    QPainter painter(&pdf);
    // A point page at 96 dpi holds 4/3 of the pixels: paint at the page's own size.
    int w = pdf.width(), h = pdf.height();
    painter.fillRect(QRect(0, 0, w, h), Qt::white);
    Paint(state, painter, w, h, 96);
  } else {
    const QByteArray format = QByteArray::fromStdString(ext).toLower();
    if (!QImageWriter::supportedImageFormats().contains(format)) {
      return WriteResult::Failure("Cannot write " + path + ": no image writer for ." + ext +
                                  " files");
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      Paint(state, painter, width, height, 96);
    }
    if (!image.save(&buffer, format.constData())) {
      return WriteResult::Failure("Cannot write " + path + ": the image cannot be encoded");
    }
  }
  buffer.close();
  return WriteFileAtomically(path, std::string_view(bytes.constData(), bytes.size()));
}

namespace {
// The attribute surface is a painter on a small screen-like image: fonts and metrics only.
class ScreenMetafile : public MetafileRecorder {
 public:
  explicit ScreenMetafile(const RECT& window)
      : m_image(8, 8, QImage::Format_RGB32),
        m_painter(&m_image),
        m_screen(m_painter, window.Width(), 96),
        m_wmf(m_screen, window, 96) {}
  Surface& Drawing() override { return m_wmf; }
  std::vector<std::uint8_t> Finish() override { return m_wmf.Finish(); }

 private:
  QImage m_image;
  QPainter m_painter;
  QtSurface m_screen;
  WmfSurface m_wmf;
};
}  // namespace

std::unique_ptr<MetafileRecorder> NewScreenMetafile(const RECT& window) {
  return std::make_unique<ScreenMetafile>(window);
}

QByteArray DrawingAsSvg(const std::function<void(Surface&)>& draw, const RECT& box) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(box.Width(), box.Height()));
  svg.setViewBox(QRect(box.left, box.top, box.Width(), box.Height()));
  svg.setResolution(96);
  svg.setTitle("Torven plot");
  {
    QPainter painter(&svg);
    painter.fillRect(QRect(box.left, box.top, box.Width(), box.Height()), Qt::white);
    QtSurface surface(painter, box.Width(), 96);
    draw(surface);
  }
  buffer.close();
  return bytes;
}

}  // namespace torven
