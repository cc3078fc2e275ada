// Undo and Redo: recording what a command does to the workspace, and putting it back.
#include <algorithm>

#include "app/CommandTable.h"
#include "app/Dialog.h"
#include "app/PlotWindow.h"
#include "app/UndoCommands.h"

namespace torven {

namespace {

// The commands that change, add or remove datasets; those that change the active dataset in
// place keep its content beforehand.
struct Recorded {
  int id;
  const char* label;
  bool inPlace;
};

constexpr Recorded kRecorded[] = {
    {ID_DATA_HEADER, "Header", true},
    {ID_DATA_RENAME, "Rename", true},
    {ID_DATA_DELETE, "Delete", false},
    {ID_DATA_DUPLICATE, "Duplicate", false},
    {ID_DATA_JOIN, "Join", false},
    {ID_DATA_PRUNE, "Prune", false},
    {ID_MATH_TEMPLATE, "Template", false},
    {ID_MATH_EXPRESSION, "Expression", true},
    {ID_MATH_DERIV, "Deriv", false},
    {ID_MATH_AREA, "Area", false},
    {ID_MATH_BIN, "Bin", false},
    {ID_MATH_SORT, "Sort", true},
    {ID_MATH_SWAP, "Swap x,y", true},
    {ID_MATH_SMOOTH, "Smooth", false},
    {ID_ARITH_ADD, "Add", false},
    {ID_ARITH_SUBTRACT, "Subtract", false},
    {ID_ARITH_MULTIPLY, "Multiply", false},
    {ID_ARITH_DIVIDE, "Divide", false},
    {ID_FIT_POLYNOMIAL, "Fit", false},
    {ID_FIT_LINEAR, "Fit", false},
    {ID_FIT_EXPONENTIAL, "Fit", false},
    {ID_FIT_POWER, "Fit", false},
    {ID_FIT_GAUSSIAN, "Fit", false},
    {ID_FIT_FORMULA, "Fit", false},
    {ID_FFT_FORWARD, "FFT", false},
    {ID_FFT_INVERSE, "Inverse FFT", false},
    {ID_FFT_MAGNITUDE, "Magnitude spectrum", false},
    {ID_FFT_POWER, "Power spectrum", false},
    {ID_COMPLEX_MAGNITUDE, "Magnitude", false},
    {ID_COMPLEX_PHASE, "Phase", false},
    {ID_COMPLEX_CONJUGATE, "Conjugate", true},
    {ID_COMPLEX_REAL, "Real(Y)", false},
    {ID_COMPLEX_IMAG, "Imag(Y)", false},
    {ID_COMPLEX_MAKE, "Make complex", false},
    {ID_EXCHANGE_RECEIVE, "Receive", false},
    {ID_FILE_NEW, "New", false},
    {ID_PLOT_TITLES, "Titles", false},
    {ID_FILE_OPEN, "Open", false},
    {ID_EDIT_PASTE, "Paste", false},
};

std::vector<const Dataset*> Order(const Workspace& ws) {
  std::vector<const Dataset*> order;
  for (int i = 0; i < ws.GetCount(); ++i) order.push_back(ws.GetAt(i));
  return order;
}

bool Holds(const std::vector<const Dataset*>& list, const Dataset* d) {
  return std::find(list.begin(), list.end(), d) != list.end();
}

// What a command made or changed here is unsaved; what it read from a file or took from the
// partner is not.
void MarkUnsaved(int id, const Workspace& ws, const std::vector<const Dataset*>& before,
                 Dataset* changed) {
  if (id == ID_FILE_OPEN || id == ID_FILE_NEW || id == ID_EXCHANGE_RECEIVE) return;
  for (int i = 0; i < ws.GetCount(); ++i)
    if (!Holds(before, ws.GetAt(i))) ws.GetAt(i)->SetUnsaved(true);
  if (changed && ws.IndexOf(changed) >= 0) changed->SetUnsaved(true);
}

}  // namespace

bool HasUndoStep(int id) {
  return std::any_of(std::begin(kRecorded), std::end(kRecorded), [id](const Recorded& r) { return r.id == id; });
}

void PlotWindow::RunRecorded(int id, const std::function<void()>& command) {
  const Recorded* recorded = nullptr;
  for (const Recorded& r : kRecorded)
    if (r.id == id) recorded = &r;
  if (!recorded || m_recording) {
    command();
    return;
  }
  auto step = std::make_unique<UndoStep>();
  step->label = recorded->label;
  step->before = Order(*m_workspace);
  if (Dataset* d = recorded->inPlace ? m_plot->ActiveDataset() : nullptr) {
    // Too big to keep (a large dataset's points wait on disk, a smaller one's in memory): said
    // before it runs, and the user decides.
    const bool toDisk = d->Bytes() >= m_undoSpillBytes;
    if (d->Bytes() > (toDisk ? m_history.DiskBudget() : m_history.Budget())) {
      VerifyDialog question(std::string(recorded->label) + ": " + d->GetName() +
                             (toDisk ? " is larger than the undo space on disk"
                                     : " is larger than the undo memory") +
                             "; this cannot be undone. Go on?");
      if (m_services.RunDialog(question) != kDialogOk) return;
      command();
      MarkUnsaved(id, *m_workspace, step->before, d);
      m_changedWithoutStep = true;
      return;
    }
    // A large dataset's earlier points wait in a temporary file, not in memory.
    std::unique_ptr<Dataset> content = toDisk ? d->SpilledClone() : nullptr;
    if (!content) content = d->Clone();
    if (content) step->contents.emplace_back(d, std::move(content));
  }
  step->titlesBefore = m_plot->Titles();
  m_recording = step.get();
  command();
  m_recording = nullptr;
  step->after = Order(*m_workspace);
  step->titlesAfter = m_plot->Titles();
  // A command that changed nothing leaves no step.
  const bool empty = step->Empty();
  if (!empty)
    MarkUnsaved(id, *m_workspace, step->before,
                step->contents.empty() ? nullptr : step->contents.front().first);
  if (empty) {
    for (auto& d : step->held) Discard(std::move(d));
    return;
  }
  m_lastPushed = step.get();
  m_history.Push(std::move(step));
  for (auto& d : m_history.TakeDropped()) Discard(std::move(d));
}

void PlotWindow::Discard(std::unique_ptr<Dataset> dataset) {
  if (!dataset) return;
  if (m_recording)
    m_recording->held.push_back(std::move(dataset));
  else if (ScriptRunning())
    m_scripts.Retire(std::move(dataset));
}

bool PlotWindow::ApplyStep(UndoStep& step, bool undo) {
  // A script holds the points of a dataset changed in place at their address: swapping its
  // content would leave the script reading and writing the step's copy.
  for (const auto& [target, content] : step.contents)
    if (target->IsLent()) {
      m_answering.Refuse();
      m_services.SetPaneText(0, std::string(undo ? "Cannot undo " : "Cannot redo ") +
                                    step.label + " while a script holds the points of " +
                                    target->GetName());
      return false;
    }
  // Contents first: a spilled one that cannot be read back leaves everything as it was.
  for (std::size_t i = 0; i < step.contents.size(); ++i) {
    auto& [target, content] = step.contents[i];
    if (target->SwapContents(*content)) continue;
    while (i-- > 0) step.contents[i].first->SwapContents(*step.contents[i].second);
    m_services.MessageBox(std::string(undo ? "Cannot undo " : "Cannot redo ") + step.label +
                          ": the points of " + target->GetName() +
                          " could not be exchanged with their temporary file");
    return false;
  }
  const std::vector<const Dataset*>& from = undo ? step.after : step.before;
  const std::vector<const Dataset*>& to = undo ? step.before : step.after;
  // Out: what the state left behind does not hold.
  for (const Dataset* d : from) {
    if (Holds(to, d) || m_workspace->IndexOf(d) < 0) continue;
    m_plot->RemoveDataset(d);
    step.held.push_back(m_workspace->Remove(d));
  }
  // In, each at its place: what the state returned to holds.
  for (std::size_t i = 0; i < to.size(); ++i) {
    if (m_workspace->IndexOf(to[i]) >= 0) continue;
    if (std::unique_ptr<Dataset> d = step.TakeHeld(to[i]))
      m_plot->AddPlot(m_workspace->Insert(i, std::move(d)));
  }
  // Datasets changed in place keep their plot entries; their extrema are theirs already.
  if (step.titlesBefore != step.titlesAfter) m_plot->SetTitles(undo ? step.titlesBefore : step.titlesAfter);
  m_services.SetPaneText(0, (undo ? "Undone: " : "Redone: ") + step.label);
  ResetView(*this);
  return true;
}

CommandOutcome UndoCommand::Run(CommandContext& context, NoParams) {
  context.StepHistory(true);
  return Done();
}

CommandOutcome RedoCommand::Run(CommandContext& context, NoParams) {
  context.StepHistory(false);
  return Done();
}

void PlotWindow::StepHistory(bool undo) {
  UndoStep* step = undo ? m_history.NextUndo() : m_history.NextRedo();
  if (!step) {
    m_services.SetPaneText(0, undo ? "Nothing to undo." : "Nothing to redo.");
    return;
  }
  if (!ApplyStep(*step, undo)) return;
  m_saysUndone = true;
  if (undo) {
    m_history.Undone();
    m_recipe.Undo(step);
  } else {
    m_history.Redone();
    m_recipe.Redo(step);
  }
}

}  // namespace torven
