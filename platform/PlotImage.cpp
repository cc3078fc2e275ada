// Renders a plot state to an image file (by extension) with no display.
#include "platform/PlotImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "io/AtomicFile.h"
#include "io/FigureRecipe.h"
#include "io/FileName.h"
#include "platform/QtSurface.h"
#include "plot/PlotState.h"
#include "plot/WmfSurface.h"

namespace torven {

namespace {

// On vector output (SVG, PDF) datasets are drawn on a grid this much finer than the 96-dpi
// layout: 384 per inch, so that a line through many points is smooth when zoomed in.
constexpr double kVectorPixelScale = 4;

// The plot laid out on a client area of width × height at 96 dpi, drawn through a painter
// scaled by dpi / 96: fonts, lines, markers and margins keep their size on paper and the
// picture looks like the screen's, only sharper. The datasets are drawn in the device's
// own pixels (pixelScale of them to a layout pixel; by default the image's).
void Paint(PlotState& state, QPainter& painter, double width, double height, int dpi,
           double pixelScale = 0) {
  const double scale = dpi / 96.0;
  painter.scale(scale, scale);
  const int w = static_cast<int>(std::lround(width / scale));
  const int h = static_cast<int>(std::lround(height / scale));
  QtSurface surface(painter, w, 96, pixelScale > 0 ? pixelScale : scale);
  state.Layout(Rect{0, 0, w, h}, &surface);
  state.Draw(surface);
}

}  // namespace

QImage PaletteImage(const QImage& image) {
  if (image.format() != QImage::Format_RGB32) return {};
  QImage indexed(image.size(), QImage::Format_Indexed8);
  if (indexed.isNull()) return {};
  // The colours found so far, in a table of 512 slots of (colour, index) probed in turn; an
  // RGB32 pixel's alpha byte is 0xff, so 0 marks a free slot. A plot is mostly runs of one
  // colour, so the last pixel's colour is tried first.
  constexpr int kSlots = 512;
  std::uint32_t slotColour[kSlots] = {};
  uchar slotIndex[kSlots];
  QList<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* to = indexed.scanLine(y);
    QRgb last = 0;
    uchar lastIndex = 0;
    for (int x = 0; x < image.width(); ++x) {
      const QRgb colour = from[x] | 0xff000000u;
      if (colour != last) {
        unsigned slot = (colour * 0x9E3779B1u) >> 23;
        while (slotColour[slot] != 0 && slotColour[slot] != colour) slot = (slot + 1) % kSlots;
        if (slotColour[slot] == 0) {
          if (colours.size() == 256) return {};
          slotColour[slot] = colour;
          slotIndex[slot] = static_cast<uchar>(colours.size());
          colours.push_back(colour);
        }
        last = colour;
        lastIndex = slotIndex[slot];
      }
      to[x] = lastIndex;
    }
  }
  indexed.setColorTable(colours);
  indexed.setDotsPerMeterX(image.dotsPerMeterX());
  indexed.setDotsPerMeterY(image.dotsPerMeterY());
  return indexed;
}

namespace {

constexpr const char* kRecipeKey = kFigureRecipeKey;
constexpr const char* kRecipeOpen = kFigureRecipeOpen;
constexpr const char* kRecipeClose = kFigureRecipeClose;

QByteArray XmlEscaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().toUtf8();
}

// The recipe as an SVG's first element: metadata in an element of its own namespace.
void PutRecipeInSvg(QByteArray& svg, const std::string& recipe) {
  const qsizetype open = svg.indexOf("<svg");
  const qsizetype end = open < 0 ? -1 : svg.indexOf('>', open);
  if (end < 0) return;
  svg.insert(end + 1, "\n<metadata>" + QByteArray(kRecipeOpen) + XmlEscaped(recipe) + kRecipeClose + "</metadata>");
}

// CRC-32 of PNG chunks (ISO 3309), over the type and the data.
std::uint32_t PngCrc(const QByteArray& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

QByteArray BigEndian(std::uint32_t v) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(v >> (24 - 8 * i));
  return bytes;
}

// The recipe as an uncompressed international text chunk (UTF-8, kept exactly) after the
// header chunk. Qt's own text chunks fold lines into one.
void PutRecipeInPng(QByteArray& png, const std::string& recipe) {
  constexpr qsizetype kAfterHeader = 8 + 12 + 13;  // signature, IHDR
  if (png.size() < kAfterHeader || png.mid(12, 4) != "IHDR") return;
  const QByteArray body = "iTXt" + QByteArray(kRecipeKey) + QByteArray(3, '\0') + QByteArray(2, '\0') +
                          QByteArray::fromStdString(recipe);
  png.insert(kAfterHeader, BigEndian(static_cast<std::uint32_t>(body.size() - 4)) + body + BigEndian(PngCrc(body)));
}

// XMP metadata holding the recipe (a PDF keeps it in a stream of its own, uncompressed).
QByteArray RecipeXmp(const std::string& recipe) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''>" +
         QByteArray(kRecipeOpen) + XmlEscaped(recipe) + kRecipeClose +
         "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";
}

}  // namespace

bool RenderPlot(PlotState& state, const std::string& ext, const ImageSize& size,
                QByteArray& bytes, std::string& error, const std::string& recipe) {
  const int width = size.width, height = size.height, dpi = size.dpi;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (ext == "SVG") {
    // width × height pixels at dpi: the document's size; its user units are 96-dpi pixels.
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    const int w = static_cast<int>(std::lround(width * 96.0 / dpi));
    const int h = static_cast<int>(std::lround(height * 96.0 / dpi));
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    svg.setResolution(96);
    svg.setTitle("Torven plot");
    {
      QPainter painter(&svg);
      painter.fillRect(QRect(0, 0, w, h), Qt::white);
      Paint(state, painter, w, h, 96, kVectorPixelScale);
    }
    if (!recipe.empty()) PutRecipeInSvg(bytes, recipe);
  } else if (ext == "PDF") {
    // A page of width × height pixels at dpi (in points: × 72 / dpi), drawn at 96 dpi.
    QPdfWriter pdf(&buffer);
    pdf.setResolution(96);
    pdf.setPageSize(QPageSize(QSizeF(width * 72.0 / dpi, height * 72.0 / dpi), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle("Torven plot");
    if (!recipe.empty()) pdf.setDocumentXmpMetadata(RecipeXmp(recipe));
    QPainter painter(&pdf);
    painter.fillRect(QRect(0, 0, pdf.width(), pdf.height()), Qt::white);
    // Laid out on the size asked for, as an image of it is: the page has whole points.
    Paint(state, painter, width * 96.0 / dpi, height * 96.0 / dpi, 96, kVectorPixelScale);
  } else {
    const QByteArray format = QByteArray::fromStdString(ext).toLower();
    if (!QImageWriter::supportedImageFormats().contains(format)) {
      error = "no image writer for ." + ext + " files";
      return false;
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
      error = "not enough memory for an image of " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels";
      return false;
    }
    image.fill(Qt::white);
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    {
      QPainter painter(&image);
      Paint(state, painter, width, height, dpi);
    }
    // A PNG of a plot's few colours is written with a palette: the same pixels, a quarter of
    // the bytes to compress and a smaller file.
    if (format == "png")
      if (QImage indexed = PaletteImage(image); !indexed.isNull()) image = std::move(indexed);
    if (!image.save(&buffer, format.constData())) {
      error = "the image cannot be encoded";
      return false;
    }
    if (format == "png" && !recipe.empty()) PutRecipeInPng(bytes, recipe);
  }
  return true;
}

WriteResult RenderPlotToFile(PlotState& state, const std::string& path, const ImageSize& size,
                             const std::string& recipe) {
  QByteArray bytes;
  std::string error;
  if (!RenderPlot(state, UpperExtension(path), size, bytes, error, recipe))
    return WriteFailure("Cannot write " + path + ": " + error);
  return WriteFileAtomically(path, std::string_view(bytes.constData(), bytes.size()));
}

namespace {
// The attribute surface is a painter on a small screen-like image: fonts and metrics only.
class ScreenMetafile : public MetafileRecorder {
 public:
  explicit ScreenMetafile(const Rect& window)
      : m_image(8, 8, QImage::Format_RGB32),
        m_painter(&m_image),
        m_screen(m_painter, window.Width(), 96),
        m_wmf(m_screen, window, 96, WmfSurface::FinestGrid(window)) {}
  Surface& Drawing() override { return m_wmf; }
  std::vector<std::uint8_t> Finish() override { return m_wmf.Finish(); }
  int UnitsPerPixel() const override { return m_wmf.UnitsPerPixel(); }

 private:
  QImage m_image;
  QPainter m_painter;
  QtSurface m_screen;
  WmfSurface m_wmf;
};
}  // namespace

std::unique_ptr<MetafileRecorder> NewScreenMetafile(const Rect& window) {
  return std::make_unique<ScreenMetafile>(window);
}

QByteArray DrawingAsSvg(const std::function<void(Surface&)>& draw, const Rect& box) {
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
