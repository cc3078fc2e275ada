// The plot window's dataset commands: Header, Delete, Duplicate, Template, the four
// arithmetic commands, Swap x,y and Smooth.
#include <cstdio>

#include "app/CommandTable.h"
#include "app/PlotWindow.h"
#include "data/DatasetOperations.h"
#include "io/ParseLine.h"

namespace torven {

void PlotWindow::OnDataHeader() {
  Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  HeaderDialog dialog;
  dialog.m_name = d->GetName();
  dialog.SetHeaderText(d->GetHeader());
  if (m_services.RunDialog(dialog) != kDialogOk) return;
  // Only the boxes the user changed are written back.
  if (dialog.m_nameModified) d->SetName(dialog.GetName());
  if (dialog.m_textModified) d->SetHeader(dialog.GetHeaderText());
  // A new name shows at once in the title bar and the legend.
  m_services.SetTitle(Title());
  m_services.Invalidate();
}

void PlotWindow::OnDataDelete() {
  Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  char status[320];
  std::snprintf(status, sizeof status, "Dataset %s deleted from workspace", d->GetName().c_str());
  DropDataset(d);
  m_services.SetPaneText(0, status);
}

void PlotWindow::DropDataset(Dataset* d) {
  if (!m_recording && m_history.Size() > 0) {
    // A removal no step records (a script's): the steps could not tell this dataset from
    // one made later in its place, so they go.
    m_history.Clear();
    for (auto& dropped : m_history.TakeDropped()) Discard(std::move(dropped));
  }
  std::unique_ptr<Dataset> removed = m_workspace->Remove(d);
  m_plot->RemoveDataset(d);
  Discard(std::move(removed));
  m_plot->FitHome();
  m_services.Invalidate();
}

void PlotWindow::OnDataDuplicate() {
  Dataset* d = m_plot->ActiveDataset();
  if (!d) return;
  std::unique_ptr<Dataset> copy = CanHoldPoints(d->GetPointCount(), d->GetDimension())
                                       ? d->Clone()
                                       : nullptr;
  if (!copy) {
    m_services.MessageBox("Dataset Duplication Failed!");
    return;
  }
  m_plot->AddPlot(m_workspace->Add(std::move(copy)));
  m_services.Invalidate();
}

void PlotWindow::OnTemplate() {
  // The defaults come from the view as it is before the answer is read.
  const auto w = m_plot->CurrentWindow();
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
  std::unique_ptr<Dataset> made = MakeTemplate(x1, slots[2], TemplatePointCount(x1, x2, slots[2]));
  if (!made) {
    m_services.MessageBox("Unable to create template data set.");
    return;
  }
  m_plot->AddPlot(m_workspace->Add(std::move(made)));
  ResetView();
}

void PlotWindow::OnArithmetic(int id) {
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
  Dataset* a = m_plot->ActiveDataset();
  Dataset* b = m_plot->SecondDataset();
  if (!a || !b) m_services.MessageBox("NULL Operand in PlotWindow::OnArithmetic()");
  std::unique_ptr<Dataset> result;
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
  m_plot->AddPlot(m_workspace->Add(std::move(result)));
  char status[600];
  std::snprintf(status, sizeof status, "%s of %s and %s", operation->word, a->GetName().c_str(),
                b->GetName().c_str());
  m_services.SetPaneText(0, status);
  m_plot->FitHome();
  m_services.Invalidate();
}

}  // namespace torven
