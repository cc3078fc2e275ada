// A print job on a QPrinter: the plot is laid out and drawn through a QtSurface on it.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <memory>

#include "app/WindowServices.h"
#include "platform/QtSurface.h"

namespace torven {

class QtPrintJob : public PrintJob {
 public:
  // The printer as the print dialog left it (or set up by the caller, e.g. for a PDF file).
  explicit QtPrintJob(std::unique_ptr<QPrinter> printer);
  ~QtPrintJob() override;

  Surface* PrinterSurface() override;
  // The page in 96-dpi units: the plot is laid out as on the screen and drawn through a
  // painter scaled to the printer's resolution, so it looks like the screen's, only sharper.
  int PageWidth() override { return m_printer->width() * 96 / m_printer->resolution(); }
  int PageHeight() override { return m_printer->height() * 96 / m_printer->resolution(); }
  bool StartDoc() override { return m_painter.isActive(); }
  bool StartPage() override { return m_painter.isActive(); }
  bool EndPage() override { return m_painter.isActive(); }
  bool EndDoc() override;

 private:
  std::unique_ptr<QPrinter> m_printer;
  QPainter m_painter;
  std::unique_ptr<QtSurface> m_surface;
};

// A printer at a resolution fine enough for text and coarse enough for one-pixel lines.
std::unique_ptr<QPrinter> NewPrinter(const std::string& jobName);

}  // namespace torven
