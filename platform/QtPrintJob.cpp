// Printing through Qt: the painter begins on the printer when the surface is first asked for.
#include "platform/QtPrintJob.h"

namespace torven {

QtPrintJob::QtPrintJob(std::unique_ptr<QPrinter> printer) : m_printer(std::move(printer)) {}

QtPrintJob::~QtPrintJob() {
  m_surface.reset();
  if (m_painter.isActive()) m_painter.end();
}

Surface* QtPrintJob::PrinterSurface() {
  if (!m_surface) {
    if (!m_painter.begin(m_printer.get())) return nullptr;
    const double scale = m_printer->resolution() / 96.0;
    m_painter.scale(scale, scale);
    m_surface = std::make_unique<QtSurface>(m_painter, PageWidth(), 96, scale);
  }
  return m_surface.get();
}

bool QtPrintJob::EndDoc() {
  m_surface.reset();  // draws what it still holds
  return m_painter.isActive() && m_painter.end();
}

std::unique_ptr<QPrinter> NewPrinter(const std::string& jobName) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setResolution(300);
  printer->setDocName(QString::fromStdString(jobName));
  return printer;
}

}  // namespace torven
