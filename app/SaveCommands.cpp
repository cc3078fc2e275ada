// File Save and Save Options.
#include "app/PlotWindow.h"
#include "io/DataExport.h"
#include "io/FileName.h"

void CPlotWindow::OnFileSave() {
  if (m_pWorkspace->GetCount() == 0) return;
  std::optional<std::string> chosen = m_services.AskSaveFile(SAVE_FILTERS);
  if (!chosen || chosen->empty()) return;
  const std::string& path = *chosen;
  const std::string ext = UpperExtension(path);
  if (ext == "TVW") {
    m_services.SetPaneText(0, "Workspace files cannot be written; nothing was saved.");
  } else if (ext == "WMF") {
    WriteMetafile(path);
  } else if (ext == "PNG" || ext == "SVG" || ext == "PDF") {
    std::string error;
    if (m_services.ExportImage(*m_pPlot, path, &error))
      m_services.SetPaneText(0, "Plot written to " + path);
    else
      m_services.MessageBox(error);
    m_services.Invalidate();  // the screen layout again
  } else {
    SaveDataFile(path);  // under exactly the name chosen
  }
}

int CPlotWindow::SaveDataFile(const std::string& path) {
  const CDataset* d = m_pPlot->ActiveDataset();
  if (!d) return 0;
  const auto w = m_pPlot->CurrentWindow();
  int first = 0, last = -1;
  if (!d->GetRange(w[0], w[1], first, last)) {
    m_services.MessageBox("Active dataset not visible in plot window.");
    return 0;
  }
  if (first != 0 || last < d->GetPointCount() - 1) {
    CVerifyDialog verify("Save only data in window domain?");
    const int answer = m_services.RunDialog(verify);
    if (answer == IDNO) {
      first = 0;
      last = d->GetPointCount() - 1;
    } else if (answer != IDOK) {
      m_services.SetPaneText(0, "Save cancelled.");
      return 0;
    }
  }
  std::string error;
  const int r = WriteDataFile(m_pWorkspace->GetSaveOptions(), d, first, last, path, &error);
  if (r == WRITE_FAILED) m_services.MessageBox(error);
  return r == WRITE_DONE ? 1 : 0;
}

void CPlotWindow::OnSaveOptions() {
  CSaveOptions working = m_pWorkspace->GetSaveOptions();
  CSaveOptionsDialog dialog(&working);
  if (m_services.RunDialog(dialog) == IDOK) m_pWorkspace->GetSaveOptions() = working;
}
