// The window's output for real: the clipboard's formats, printing to a PDF file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <cstdlib>

#include "ShownWindow.h"
#include "TempDir.h"
#include "app/CommandTable.h"
#include "platform/MainWindow.h"
#include "platform/QtPrintJob.h"

using namespace torven;

namespace {

int CountColor(const QImage& image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
  return n;
}

// The print dialog answered with "Print to File": a PDF printer.
class PdfWindow : public MainWindow {
 public:
  PdfWindow(std::vector<std::string> files, std::string pdf)
      : MainWindow(std::move(files)), m_pdf(std::move(pdf)) {}
  std::unique_ptr<PrintJob> AskPrinter(const std::string& jobName) override {
    std::unique_ptr<QPrinter> printer = NewPrinter(jobName);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(m_pdf));
    m_docName = printer->docName();
    return std::make_unique<QtPrintJob>(std::move(printer));
  }
  QString m_docName;

 private:
  std::string m_pdf;
};

}  // namespace

TEST(OutputWidget, CopiesPutTheirFormatsOnTheClipboard) {
  TempDir dir;
  MainWindow w({dir.Write("c.dat", "0 0\n1 1\n")});
  ASSERT_TRUE(Shown(w));
  w.Window().OnCommand(ID_COPY_BITMAP);
  EXPECT_EQ(w.PaneText(0), "Plot copied to clipboard as a bitmap");
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->hasFormat("image/png"));
  QImage bitmap = QImage::fromData(data->data("image/png"), "PNG");
  EXPECT_EQ(bitmap.width(), w.width());
  EXPECT_GT(bitmap.height(), w.Area()->height());  // the status bar strip too
  EXPECT_GT(CountColor(bitmap, qRgb(0, 0, 255)), 100);

  w.Window().OnCommand(ID_COPY_METAFILE);
  EXPECT_EQ(w.PaneText(0), "Display copied to clipboard as a metafile");
  data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data->hasFormat("image/x-wmf"));
  ASSERT_TRUE(data->hasFormat("image/svg+xml"));
  const QByteArray wmf = data->data("image/x-wmf");
  ASSERT_GT(wmf.size(), 40);
  EXPECT_EQ(static_cast<std::uint8_t>(wmf[0]), 0xD7);
  // The box and the inch in the units of a grid four times finer: right = 4000, 2304 units
  // an inch, so the picture keeps its size.
  EXPECT_EQ(static_cast<std::uint8_t>(wmf[10]) | static_cast<std::uint8_t>(wmf[11]) << 8, 4000);
  EXPECT_EQ(static_cast<std::uint8_t>(wmf[14]) | static_cast<std::uint8_t>(wmf[15]) << 8, 2304);
  const QByteArray svg = data->data("image/svg+xml");
  EXPECT_TRUE(svg.contains("<svg"));
  EXPECT_TRUE(svg.contains("1.000"));  // a label
  // And the plot as the window shows it, for office suites and image editors.
  ASSERT_TRUE(data->hasFormat("image/png"));
  const QImage plot = QImage::fromData(data->data("image/png"), "PNG");
  EXPECT_EQ(plot.size(), w.Area()->size());
  EXPECT_GT(CountColor(plot, qRgb(0, 0, 255)), 100);
}

TEST(OutputWidget, PrintToAPdfFile) {
  TempDir dir;
  const std::string pdf = dir / "printed.pdf";
  PdfWindow w({dir.Write("p.dat", "0 0\n1 1\n2 0\n")}, pdf);
  ASSERT_TRUE(Shown(w));
  w.Window().OnCommand(ID_FILE_PRINT);
  EXPECT_EQ(w.m_docName, "Torven Output");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string png = dir / "page";
  ASSERT_EQ(std::system(("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
  QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(page.height(), page.width());  // a portrait page
  int dark = 0, blue = 0, left = page.width(), right = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      dark += c.lightness() < 128;
      if (c.lightness() < 128) left = std::min(left, x), right = std::max(right, x);
      blue += c.blue() - std::max(c.red(), c.green()) > 40;  // thin lines come out light
    }
  EXPECT_GT(dark, 200);  // frame, grid and labels
  EXPECT_GT(blue, 50);   // the data line
  // The plot fills the printable width (labels and frame from one margin to the other).
  EXPECT_GT(right - left, page.width() * 0.8) << left << " " << right;
}
