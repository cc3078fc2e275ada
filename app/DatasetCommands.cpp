// The plot window's dataset commands: Header, Delete, Duplicate, Template, the four
// arithmetic commands, Swap x,y and Smooth.
#include <cstdio>

#include "app/CommandTable.h"
#include "app/PlotWindow.h"
#include "data/DatasetOperations.h"
#include "io/ParseLine.h"

namespace torven {

void CPlotWindow::OnDataHeader() {
  CDataset* d = m_pPlot->ActiveDataset();
  if (!d) return;
  CHeaderDialog dialog;
  dialog.m_name = d->GetName();
  dialog.SetHeaderText(d->GetHeader());
  if (m_services.RunDialog(dialog) != IDOK) return;
  // Only the boxes the user changed are written back.
  if (dialog.m_bNameModified) d->SetName(dialog.GetName());
  if (dialog.m_bTextModified) d->SetHeader(dialog.GetHeaderText());
  // A new name shows at once in the title bar and the legend.
  m_services.SetTitle(Title());
  m_services.Invalidate();
}

void CPlotWindow::OnDataDelete() {
  CDataset* d = m_pPlot->ActiveDataset();
  if (!d) return;
  char status[320];
  std::snprintf(status, sizeof status, "Dataset %s deleted from workspace", d->GetName().c_str());
  DropDataset(d);
  m_services.SetPaneText(0, status);
}

void CPlotWindow::DropDataset(CDataset* d) {
  if (!m_pRecording && m_history.Size() > 0) {
    // A removal no step records (a script's): the steps could not tell this dataset from
    // one made later in its place, so they go.
    m_history.Clear();
    for (auto& dropped : m_history.TakeDropped()) Discard(std::move(dropped));
  }
  std::unique_ptr<CDataset> removed = m_pWorkspace->Remove(d);
  m_pPlot->RemoveDataset(d);
  Discard(std::move(removed));
  m_pPlot->FitHome();
  m_services.Invalidate();
}

void CPlotWindow::OnDataDuplicate() {
  CDataset* d = m_pPlot->ActiveDataset();
  if (!d) return;
  std::unique_ptr<CDataset> copy = CanHoldPoints(d->GetPointCount(), d->GetDimension())
                                       ? d->Clone()
                                       : nullptr;
  if (!copy) {
    m_services.MessageBox("Dataset Duplication Failed!");
    return;
  }
  m_pPlot->AddPlot(m_pWorkspace->Add(std::move(copy)));
  m_services.Invalidate();
}

void CPlotWindow::OnTemplate() {
  // The defaults come from the view as it is before the answer is read.
  const auto w = m_pPlot->CurrentWindow();
  float slots[3] = {w[0], w[1], static_cast<float>((w[1] - w[0]) / 100.0)};
  std::optional<std::string> answer = AskInput(m_services, "Enter x1, x2, dx:");
  if (!answer) return;
  float values[PARSE_MAX_VALUES];
  bool filled[PARSE_MAX_VALUES];
  const int n = ParseLine(*answer, values, filled);
  for (int i = 0; i < 3 && i < n; ++i)
    if (filled[i]) slots[i] = values[i];
  float x1 = slots[0], x2 = slots[1];
  if (x1 > x2) std::swap(x1, x2);
  // A dx pointing away from x2 gives no point; so does a count no memory can hold.
  std::unique_ptr<CDataset> made = MakeTemplate(x1, slots[2], TemplatePointCount(x1, x2, slots[2]));
  if (!made) {
    m_services.MessageBox("Unable to create template data set.");
    return;
  }
  m_pPlot->AddPlot(m_pWorkspace->Add(std::move(made)));
  ResetView();
}

void CPlotWindow::OnArithmetic(int id) {
  static const struct {
    int id;
    Arithmetic op;
    const char* word;
  } kOperations[] = {{ID_ARITH_ADD, Arithmetic::Sum, "Sum"},
                     {ID_ARITH_SUBTRACT, Arithmetic::Difference, "Difference"},
                     {ID_ARITH_MULTIPLY, Arithmetic::Product, "Product"},
                     {ID_ARITH_DIVIDE, Arithmetic::Quotient, "Quotient"}};
  const auto* operation = &kOperations[0];
  for (const auto& o : kOperations)
    if (o.id == id) operation = &o;
  CDataset* a = m_pPlot->ActiveDataset();
  CDataset* b = m_pPlot->SecondDataset();
  if (!a || !b) m_services.MessageBox("NULL Operand in CPlotWindow::OnArithmetic()");
  std::unique_ptr<CDataset> result;
  bool stopped = false;
  if (!RunOperation(operation->word, [&](const WorkControl& control) {
        result = CombineDatasets(a, b, operation->op, control);
        stopped = !result && control.Stopped();
      }))
    return;
  if (stopped) {
    ShowFailure(operation->word, AnalysisCode::Stopped);
    return;
  }
  if (!result) {
    m_services.MessageBox("Data set arithmetic failed!");
    return;
  }
  result->SetName(operation->word);
  m_pPlot->AddPlot(m_pWorkspace->Add(std::move(result)));
  char status[600];
  std::snprintf(status, sizeof status, "%s of %s and %s", operation->word, a->GetName().c_str(),
                b->GetName().c_str());
  m_services.SetPaneText(0, status);
  m_pPlot->FitHome();
  m_services.Invalidate();
}

}  // namespace torven
