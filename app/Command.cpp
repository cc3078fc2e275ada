// What every command shares: long work beside the window, showing what an operation made,
// the home view, asking a text command's question and showing how a command ended.
#include "app/Command.h"

#include <new>

#include "analysis/AnalysisResult.h"
#include "data/Workspace.h"
#include "io/ExchangeBlock.h"
#include "io/ParseLine.h"
#include "plot/PlotState.h"

namespace torven {

// Gives nullopt for any end but OK, so an empty text confirmed with OK stays distinct from a
// cancelled question. Under a script with no answer left, RunDialog gives kDialogCancel and the
// result is nullopt too.
std::optional<std::string> AskInput(WindowServices& services, const std::string& prompt,
                                    const std::string& initial) {
  InputDialog dialog(prompt, initial);
  if (services.RunDialog(dialog) != kDialogOk) return std::nullopt;
  return dialog.Answer();
}

// A partner's command takes its text from the exchange block and opens no dialog, so question is
// not used for it. The answer is noted whichever way it came, but not when there is none.
std::optional<std::string> AskText(CommandContext& context, const Question& question) {
  std::optional<std::string> text = context.Call().source == CommandSource::Partner
                                        ? context.Partner().Text(EXCHANGE_VALUES)
                                        : AskInput(context.Services(), question.prompt, question.initial);
  if (text) context.NoteAnswer(*text);
  return text;
}

// Ok and Stopped leave the pane's present text alone when they have no message; Cancelled shows
// nothing.
void Report(WindowServices& services, const CommandOutcome& outcome) {
  switch (outcome.code) {
    case CommandCode::Ok:
    case CommandCode::Stopped:
      if (!outcome.message.empty()) services.SetPaneText(0, outcome.message);
      break;
    case CommandCode::Failed:
      services.MessageBox(outcome.message);
      break;
    case CommandCode::Cancelled:
      break;
  }
}

// The result tells only whether memory sufficed: work that was stopped or failed in another way
// still gives true, so the caller has to look at its own result as well.
bool RunOperation(CommandContext& context, const std::string& operation,
                  const std::function<void(const WorkControl&)>& work) {
  std::atomic<double> progress{0};
  const WorkControl control(context.Cancel().Flag(), &progress);
  // An allocation that fails unwinds what the work made (a dataset, keys, a temporary file)
  // and must not end the program, on whichever thread the work runs.
  bool enough = true;
  context.RunStoppable(
      [&] {
        // Caught inside the work itself, since an exception cannot cross from one thread to
        // another by unwinding; the flag carries the news back, and the box is shown after the
        // run.
        try {
          work(control);
        } catch (const std::bad_alloc&) {
          enough = false;
        }
      },
      &progress);
  if (!enough) context.Services().MessageBox(AnalysisMessage(operation, AnalysisCode::NoMemory));
  return enough;
}

// Stopped is kept apart from the failures so that Report can put it in the status pane instead of
// a message box.
CommandOutcome FailureOf(const std::string& operation, AnalysisCode code) {
  if (code == AnalysisCode::Stopped) return StoppedWith(AnalysisMessage(operation, code));
  return Failure(AnalysisMessage(operation, code));
}

// Checks the result before moving r.made into the workspace, so a failed operation adds and plots
// nothing. The view is reset last, when the new dataset is already plotted.
CommandOutcome ShowMade(CommandContext& context, const std::string& operation,
                        AnalysisResult r, int symbol, const std::string& more) {
  if (!r.Ok()) return FailureOf(operation, r.code);
  Dataset* added = context.Data().Add(std::move(r.made));
  if (!added) return Failure(AnalysisMessage(operation, AnalysisCode::NoMemory));
  context.Plot().AddPlot(added);
  // A negative symbol keeps the one the plot has; this relies on AddPlot having made the new
  // dataset the active one.
  if (symbol >= 0) context.Plot().SetActiveSymbol(symbol);
  std::string status = added->GetName() + ": " + std::to_string(added->GetPointCount()) + " points";
  if (r.skipped > 0) status += "; " + std::to_string(r.skipped) + " with missing values left out";
  ResetView(context);
  return Done(status + more);
}

void ParseTypedValues(std::string_view text, float* values, bool* given, int n) {
  float read[PARSE_MAX_VALUES];
  bool filled[PARSE_MAX_VALUES];
  const int count = ParseLine(std::string(text), read, filled);
  for (int i = 0; i < n; ++i) {
    // Testing i < count first keeps unfilled entries of filled from being read. With n = 3 and two
    // filled values read, the third gets given false and value 0, so a caller tells a typed 0 from
    // a missing one by given.
    given[i] = i < count && filled[i];
    values[i] = given[i] ? read[i] : 0;
  }
}

bool HasActiveDataset(CommandContext& context) {
  return context.Plot().ActiveDataset() != nullptr;
}

// FitHome comes first, so that GoHome goes to the home view fitted to the present data.
void ResetView(CommandContext& context) {
  context.Plot().FitHome();
  context.Plot().GoHome();
}

}  // namespace torven
