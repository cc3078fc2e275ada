// The Data menu's dataset commands and the ones that make or change datasets from the plot.
#include "app/DatasetCommands.h"

#include <cstdio>
#include <sstream>

#include "analysis/AnalysisResult.h"
#include "app/CommandTable.h"
#include "app/Dialog.h"
#include "data/DatasetOperations.h"
#include "data/Text.h"
#include "data/Workspace.h"
#include "expr/Expression.h"
#include "forth/ForthVm.h"
#include "io/ParseLine.h"
#include "plot/PlotState.h"

namespace torven {

// Implements command units that rename, copy, delete, create or recompute datasets through the
// plot's active dataset. Invoke drives them: Ask and Parse, where a unit has them, yield the
// parameters, Run does the work, and the returned outcome decides whether a box, a status text or
// nothing is shown. Run looks the active dataset up afresh rather than getting it from Ask. A
// dataset that is made goes first to the workspace, which takes ownership, and then to the plot,
// before the home view is fitted.
std::optional<HeaderCommand::Params> HeaderCommand::Ask(CommandContext& context) {
  const Dataset* d = context.Plot().ActiveDataset();
  if (!d) return std::nullopt;
  HeaderDialog dialog;
  dialog.m_name = d->GetName();
  dialog.SetHeaderText(d->GetHeader());
  // No parameters means Invoke never calls Run, so a cancelled dialog changes nothing.
  if (context.Services().RunDialog(dialog) != kDialogOk) return std::nullopt;
  // Only the boxes the user changed are written back.
  Params params;
  // A value left unset means "leave as it is", which differs from an empty string: a header box
  // the user cleared is set and empties the header. OK with neither box changed still gives
  // parameters, both unset.
  if (dialog.m_nameModified) params.name = dialog.GetName();
  if (dialog.m_textModified) params.header = dialog.GetHeaderText();
  return params;
}

CommandOutcome HeaderCommand::Run(CommandContext& context, const Params& params) {
  Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  // A change of both name and header isn't recorded as Rename, which would carry the name and lose
  // the header.
  if (params.name) {
    d->SetName(*params.name);
    d->SetNameIsMarkup(true);  // typed: x^2 and \alpha are drawn as such
    // A new name alone is what Rename makes: so a recipe replays it.
    if (!params.header) context.RecordAs(ID_DATA_RENAME, {*params.name});
  }
  if (params.header) d->SetHeader(*params.header);
  // A new name shows at once in the title bar and the legend.
  context.Services().SetTitle(context.Title());
  context.Plot().Touch();
  return Done();
}

// Offers the present name for editing. Ready has already refused the command when there is no
// active dataset, so the empty fallback just keeps the lookup from using null.
Question RenameCommand::Ask(CommandContext& context) {
  const Dataset* d = context.Plot().ActiveDataset();
  return {"New name of the active dataset:", d ? d->GetName() : ""};
}

Parsed<std::string> RenameCommand::Parse(std::string_view text) {
  const std::string_view name = Trimmed(text);
  // An answer that is blank after trimming ends the command quietly: no box, and the old name
  // stays.
  if (name.empty()) return Parsed<std::string>::Nothing();
  // Copies the characters, since the view points into the caller's text; the string then converts
  // to a successful Parsed.
  return std::string(name);
}

// HeaderCommand records a change of name alone as this command, so both must do the same to the
// dataset for a replayed recipe to match.
CommandOutcome RenameCommand::Run(CommandContext& context, const std::string& name) {
  Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  d->SetName(name);
  d->SetNameIsMarkup(true);
  context.Services().SetTitle(context.Title());
  context.Plot().Touch();
  return Done("Renamed " + d->GetName() + ".");
}

CommandOutcome DeleteCommand::Run(CommandContext& context, NoParams) {
  Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  char status[320];
  // The name is read before DropDataset, after which d must not be used. The fixed words take 31
  // bytes, so a name of up to 288 fits; a longer one cuts off the end of the message.
  std::snprintf(status, sizeof status, "Dataset %s deleted from workspace", d->GetName().c_str());
  context.DropDataset(d);
  return Done(status);
}

CommandOutcome DuplicateCommand::Run(CommandContext& context, NoParams) {
  const Dataset* d = context.Plot().ActiveDataset();
  if (!d) return Cancelled();
  // The size is checked before Clone is tried. A refusal leaves copy null and ends in the failure
  // box, with workspace and plot untouched.
  std::unique_ptr<Dataset> copy = CanHoldPoints(d->GetPointCount(), d->GetDimension())
                                      ? d->Clone()
                                      : nullptr;
  if (!copy) return Failure("Dataset Duplication Failed!");
  context.Plot().AddPlot(context.Data().Add(std::move(copy)));
  return Done();
}

Question TemplateCommand::Ask(CommandContext&) { return {"Enter x1, x2, dx:", ""}; }

Parsed<TemplateCommand::Params> TemplateCommand::Parse(std::string_view text) {
  // Gives a value for whatever is typed, so unlike in Rename an empty answer still runs, with the
  // defaults for all three fields.
  return ParseTypedValues<3>(text);
}

CommandOutcome TemplateCommand::Run(CommandContext& context, const Params& params) {
  // The defaults come from the view as it is before the answer is read.
  const auto w = context.Plot().CurrentWindow();
  // With a view from 0 to 50, the answer "5" gives 5, 50 and 0.5. The default dx comes from the
  // view and not from the typed range: "0, 10" still steps by 0.5.
  const std::array<float, 3> slots =
      params.Over({w[0], w[1], static_cast<float>((w[1] - w[0]) / 100.0)});
  float x1 = slots[0], x2 = slots[1];
  // Swaps the ends but leaves the sign of dx: "10, 0, -1" becomes 0 to 10 with a step of -1, which
  // gives no points and so the failure box.
  if (x1 > x2) std::swap(x1, x2);
  // A dx pointing away from x2 gives no point; so does a count no memory can hold.
  std::unique_ptr<Dataset> made = MakeTemplate(x1, slots[2], TemplatePointCount(x1, x2, slots[2]));
  if (!made) return Failure("Unable to create template data set.");
  context.Plot().AddPlot(context.Data().Add(std::move(made)));
  // Has to follow AddPlot, so that the view is fitted with the new dataset among the plotted
  // items.
  ResetView(context);
  return Done();
}

CommandOutcome ArithmeticCommand::Run(CommandContext& context, NoParams) {
  // One unit serves four menu commands, told apart by the id of the call. The word names the
  // operation in messages, the new dataset and the status text: ID_ARITH_DIVIDE gives "Quotient of
  // A and B".
  static const struct {
    int id;
    Arithmetic op;
    const char* word;
  } kOperations[] = {{ID_ARITH_ADD, Arithmetic::Sum, "Sum"},
                     {ID_ARITH_SUBTRACT, Arithmetic::Difference, "Difference"},
                     {ID_ARITH_MULTIPLY, Arithmetic::Product, "Product"},
                     {ID_ARITH_DIVIDE, Arithmetic::Quotient, "Quotient"}};
  // An id that isn't in the table falls back to Sum.
  const auto* operation = &kOperations[0];
  for (const auto& o : kOperations)
    if (o.id == context.Call().id) operation = &o;
  Dataset* a = context.Plot().ActiveDataset();
  Dataset* b = context.Plot().SecondDataset();
  if (!a || !b) context.Services().MessageBox("NULL Operand in CPlotWindow::OnArithmetic()");
  std::unique_ptr<Dataset> result;
  bool stopped = false;
  // False means memory ran out and the user has been told, so the caller returns Cancelled, which
  // adds no second message.
  if (!RunOperation(context, operation->word, [&](const WorkControl& control) {
        result = CombineDatasets(a, b, operation->op, control);
        // Read inside the work because the control is handed to it there. A stop that comes once
        // the result is complete doesn't count, and the result is kept.
        stopped = !result && control.Stopped();
      }))
    return Cancelled();
  // Kept apart from the failure below because a stop shows as status text, while a failure opens a
  // box.
  if (stopped) return FailureOf(operation->word, AnalysisCode::Stopped);
  if (!result) return Failure("Data set arithmetic failed!");
  result->SetName(operation->word);
  context.Plot().AddPlot(context.Data().Add(std::move(result)));
  char status[600];
  std::snprintf(status, sizeof status, "%s of %s and %s", operation->word, a->GetName().c_str(),
                b->GetName().c_str());
  context.Plot().FitHome();
  return Done(status);
}

Question ExpressionCommand::Ask(CommandContext&) { return {EXPRESSION_PROMPT, ""}; }

Parsed<std::string> ExpressionCommand::Parse(std::string_view text) {
  // Spaces alone are not empty here: the text isn't trimmed, so they reach Run as a formula.
  if (text.empty()) return Parsed<std::string>::Nothing();
  return std::string(text);
}

CommandOutcome ExpressionCommand::Run(CommandContext& context, const std::string& formula) {
  ForthEngine& engine = context.Engine();
  Dataset* active = context.Plot().ActiveDataset();
  std::ostringstream unseen;  // the runs' output is never shown
  ExpressionResult r;
  // Must come before RunStoppable, which displays this counter; otherwise the progress would start
  // from what an earlier run left.
  ForthResetLoopProgress(engine);
  // The work fills r by reference, and r is read once RunStoppable has returned.
  context.RunStoppable([&] { r = ApplyExpression(engine, active, formula, unseen); },
                       &ForthLoopProgress(engine));
  // A formula that doesn't compile never ran, so the view is left alone.
  if (r.compileCode != 0) return Failure(ExpressionFailureMessage(r, active, formula));
  // Whatever the run returned: the extrema are new, so is the home view.
  context.Plot().FitHome();
  // Checked after the home view is fitted, because a run that fails partway may already have
  // changed points.
  if (r.runCode != 0) return Failure(ExpressionFailureMessage(r, active, formula));
  return Done();
}

}  // namespace torven
