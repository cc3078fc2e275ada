// File Save, Save Workspace and Save Options.
#include "app/ExportDialog.h"
#include "app/PlotWindow.h"
#include "io/AtomicFile.h"
#include "io/DataExport.h"
#include "io/FileName.h"
#include "io/WorkspaceFile.h"

namespace torven {

void PlotWindow::OnFileSave() {
  if (m_workspace->GetCount() == 0) return;
  std::optional<std::string> chosen = m_services.AskSaveFile(SAVE_FILTERS);
  if (!chosen || chosen->empty()) return;
  const std::string& path = *chosen;
  const std::string ext = UpperExtension(path);
  if (ext == "TVW") {
    SaveWorkspaceFile(path);
  } else if (ext == "WMF") {
    WriteMetafile(path);
  } else if (IsImagePath(path)) {
    const WriteResult written = m_services.ExportImage(*m_plot, path, ImageSize{});
    if (written.Written())
      m_services.SetPaneText(0, "Plot written to " + path);
    else
      m_services.MessageBox(written.error);
    m_services.Invalidate();  // the screen layout again
  } else {
    SaveDataFile(path);  // under exactly the name chosen
  }
}

int PlotWindow::SaveDataFile(const std::string& path) {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return 0;
  const auto w = m_plot->CurrentWindow();
  const int n = d->GetPointCount();
  // What the plot shows: a polar view draws every point; a Cartesian one the points whose x
  // lies in the view, which for x in order are one run and otherwise any of them, kept in
  // their order.
  const bool polar = m_plot->CurrentView()->IsPolar();
  const bool sorted = d->IsSortedByX();
  int first = 0, last = n - 1;
  bool visible = true, whole = true;
  if (!polar && sorted) {
    // A view between two points is visible with an empty run: the header alone is saved.
    visible = d->GetRange(w[0], w[1], first, last);
    whole = first == 0 && last == n - 1;
  } else if (!polar) {
    const int inView = CountPointsInRange(*d, w[0], w[1]);
    visible = inView > 0;
    whole = inView == n;
  }
  if (!visible) {
    m_services.MessageBox("Active dataset not visible in plot window.");
    return 0;
  }
  bool part = false;
  if (!whole) {
    VerifyDialog verify("Save only data in window domain?");
    const int answer = m_services.RunDialog(verify);
    if (answer == kDialogOk) {
      part = true;
    } else if (answer != kVerifyNo) {
      m_services.SetPaneText(0, "Save cancelled.");
      return 0;
    }
  }
  const SaveOptions& options = m_workspace->GetSaveOptions();
  // Beside the window: a large dataset takes a while to write as text.
  WriteResult r;
  // The old file stays as it was when the writing runs out of memory: its temporary file
  // goes as the work unwinds.
  if (!RunOperation("Save", [&](const WorkControl& control) {
        r = !part    ? WriteDataFile(options, d, 0, n - 1, path, control)
            : sorted ? WriteDataFile(options, d, first, last, path, control)
                     : WriteDataFileInRange(options, d, w[0], w[1], path, control);
      }))
    return 0;
  if (r.code == WriteCode::Failed) m_services.MessageBox(r.error);
  if (r.code == WriteCode::Stopped)
    m_services.SetPaneText(0, "Save stopped; " + path + " is as it was.");
  if (r.Written() && !part) {
    // Every point is in the file now (a part leaves the dataset unsaved).
    m_plot->ActiveDataset()->SetUnsaved(false);
    m_plot->ActiveDataset()->SetFile(path);
  }
  return r.Written() ? 1 : 0;
}

void PlotWindow::OnSaveWorkspace() {
  if (m_workspace->GetCount() == 0) return;
  std::optional<std::string> chosen = m_services.AskSaveFile("Workspace (.TVW)|*.tvw|");
  if (chosen && !chosen->empty()) SaveWorkspaceFile(*chosen);
}

int PlotWindow::SaveWorkspaceFile(const std::string& path) {
  std::vector<WorkspacePlot> plotted;
  const PlotList& list = m_plot->List();
  for (int i = 0; i < list.Count(); ++i)
    plotted.push_back({list.At(i)->m_dataset, LetterOfSymbol(list.At(i)->m_symbol)});
  WorkspaceFile image;
  bool cut = false;
  std::string error;
  if (!MakeWorkspaceImage(*m_workspace, plotted, image, cut, error)) {
    m_services.MessageBox(error);
    return 0;
  }
  const WriteResult written = WriteFileAtomically(path, EncodeWorkspaceFile(image));
  if (!written.Written()) {
    m_services.MessageBox(written.error);
    return 0;
  }
  for (int i = 0; i < m_workspace->GetCount(); ++i) {
    m_workspace->GetAt(i)->SetUnsaved(false);
    m_workspace->GetAt(i)->SetFile(path);
  }
  m_services.SetPaneText(0, "Workspace saved to " + path + ": " +
                                std::to_string(m_workspace->GetCount()) + " datasets" +
                                (cut ? "; names cut to 24 bytes" : ""));
  return 1;
}

void PlotWindow::OnExport() {
  std::optional<std::string> chosen = m_services.AskSaveFile(EXPORT_FILTERS);
  if (!chosen || chosen->empty()) return;
  const std::string& path = *chosen;
  if (UpperExtension(path) == "WMF") {
    WriteMetafile(path);
    return;
  }
  // The size asked starts from the last one chosen, or the window's own.
  ImageSize initial = m_exportSize;
  if (initial.width == 0) {
    const Rect client = m_services.ClientRect();
    initial = {client.Width(), client.Height(), 96};
  }
  ExportDialog dialog(initial);
  if (m_services.RunDialog(dialog) != kDialogOk) return;
  if (!dialog.Error().empty()) {
    m_services.MessageBox(dialog.Error());
    return;
  }
  m_exportSize = dialog.Size();
  const WriteResult written = m_services.ExportImage(*m_plot, path, m_exportSize);
  if (written.Written())
    m_services.SetPaneText(0, "Plot written to " + path + " (" +
                                  std::to_string(m_exportSize.width) + " x " +
                                  std::to_string(m_exportSize.height) + " pixels, " +
                                  std::to_string(m_exportSize.dpi) + " dpi)");
  else
    m_services.MessageBox(written.error);
  m_services.Invalidate();  // the screen layout again
}

void PlotWindow::OnSaveOptions() {
  SaveOptions working = m_workspace->GetSaveOptions();
  SaveOptionsDialog dialog(&working);
  if (m_services.RunDialog(dialog) == kDialogOk) m_workspace->GetSaveOptions() = working;
}

}  // namespace torven
