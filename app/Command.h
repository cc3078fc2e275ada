// A command as a unit: Parse(text) → Params, one parser for every way an answer comes (the
// Input dialog, a batch answer, a partner's block, a script's ANSWER), and Run(context,
// Params) → Outcome. The runner finds the parameters, runs, and shows the outcome.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/PartnerParameters.h"
#include "app/WindowServices.h"
#include "data/CancelToken.h"
#include "data/Outcome.h"
#include "data/WorkControl.h"

namespace torven {

class Dataset;
class Exchange;
class ForthEngine;
class PlotState;
class Recipe;
class Workspace;
struct AnalysisResult;
struct FollowState;
enum class AnalysisCode;

// How a command ended. Ok: its message, if any, is the status text; Failed: its message is a
// box; Stopped: its message is the status text; Cancelled: nothing more is said.
enum class CommandCode { Ok, Cancelled, Failed, Stopped };
using CommandOutcome = Outcome<CommandCode>;

inline CommandOutcome Done(std::string status = "") { return {CommandCode::Ok, std::move(status)}; }
inline CommandOutcome Failure(std::string box) { return {CommandCode::Failed, std::move(box)}; }
inline CommandOutcome Cancelled() { return {CommandCode::Cancelled, ""}; }
inline CommandOutcome StoppedWith(std::string status) {
  return {CommandCode::Stopped, std::move(status)};
}

// What a typed answer comes to: the parameters, a message saying why not, or neither (an
// empty answer: nothing to do, nothing said).
template <class Params>
struct Parsed {
  Parsed(Params p) : params(std::move(p)) {}  // NOLINT: a value is a success
  static Parsed Error(std::string why) { return Parsed(std::nullopt, std::move(why)); }
  static Parsed Nothing() { return Parsed(std::nullopt, ""); }
  std::optional<Params> params;
  std::string error;

 private:
  Parsed(std::nullopt_t, std::string why) : error(std::move(why)) {}
};

// The question a text command asks in the Input dialog, with the answer offered.
struct Question {
  std::string prompt;
  std::string initial;
};

// The parameters of a command that takes none.
struct NoParams {};

// Numbers typed in fields ("x1, x2, dx"): a field left out or empty keeps its default.
template <int N>
struct TypedValues {
  std::array<float, N> values{};
  std::array<bool, N> given{};
  // The defaults with the values given put in their place.
  std::array<float, N> Over(std::array<float, N> defaults) const {
    for (int i = 0; i < N; ++i)
      if (given[i]) defaults[i] = values[i];
    return defaults;
  }
};
// The first n fields of text, read as a data line is.
void ParseTypedValues(std::string_view text, float* values, bool* given, int n);
template <int N>
TypedValues<N> ParseTypedValues(std::string_view text) {
  TypedValues<N> typed;
  ParseTypedValues(text, typed.values.data(), typed.given.data(), N);
  return typed;
}

// A command that asks nothing: its unit is its Run alone.
#define TORVEN_PLAIN_COMMAND(Name)                                \
  struct Name {                                                   \
    using Params = NoParams;                                      \
    static CommandOutcome Run(CommandContext& context, NoParams); \
  }

// Who gave the command: the user (menu, key, a script or a batch run, whose answers stand in
// for the user's), or a partner program, whose parameters are in the exchange block.
enum class CommandSource { User, Partner };

struct CommandCall {
  int id = 0;
  CommandSource source = CommandSource::User;
  std::int32_t value = 0;  // what the partner sent with the command (command 150's key half)
};

// What a command may reach: the workspace, the plot, the services, the job's cancel token,
// and the few things only the window does (undo-aware removal, opening files, File New).
class CommandContext {
 public:
  virtual ~CommandContext() = default;
  virtual const CommandCall& Call() const = 0;
  virtual Workspace& Data() = 0;
  virtual PlotState& Plot() = 0;
  virtual WindowServices& Services() = 0;
  // The partner's parameters in the exchange block (none while it is not attached).
  virtual PartnerParameters Partner() const = 0;
  // Runs work beside the window, stoppable (Esc, Cancel), showing progress; the work polls
  // Cancel().
  virtual void RunStoppable(const std::function<void()>& work,
                            const std::atomic<double>* progress = nullptr) = 0;
  virtual const CancelToken& Cancel() const = 0;
  // The Forth engine formulas run in.
  virtual ForthEngine& Engine() = 0;
  // Takes the dataset out of the plot and the workspace (what undo keeps of it stays).
  virtual void DropDataset(Dataset* dataset) = 0;
  // File New's part: every dataset goes, the plot starts again with the user's look.
  virtual void ClearWorkspace() = 0;
  // Before unsaved datasets go: Save, Discard or Cancel; true when they may go.
  virtual bool ConfirmDiscard() = 0;
  virtual bool ScriptRunning() const = 0;
  // Runs a Forth file as the window's script (its failures are shown).
  virtual int RunForthFile(const std::string& path) = 0;
  // Runs Forth text as the window's script.
  virtual int RunForthText(const std::string& text) = 0;
  // A recipe from elsewhere (named name in messages, its lines counted from 1) run as a script:
  // a question that changes something outside Torven is put to the user, whatever answer the
  // recipe queued; a step it cannot make ends it with a box naming the line. The run's code,
  // as RunForthText's.
  virtual int RunRecipe(const std::string& recipe, const std::string& name) = 0;
  // Edit > Undo (true) or Redo.
  virtual void StepHistory(bool undo) = 0;
  virtual std::string Title() const = 0;
  virtual std::string& FitReport() = 0;
  // The partner exchange's key and block.
  virtual Exchange& Partners() = 0;
  virtual ImageSize& LastExportSize() = 0;
  // The session file the window was opened from or last saved to ("" for none).
  virtual std::string& SessionPath() = 0;
  // How the figure was made, and the answers the command being run was given (what the
  // recipe records of it).
  virtual Recipe& GetRecipe() = 0;
  virtual void NoteAnswer(const std::string& answer) = 0;
  // The command being run is recorded as the text command id with these answers (a dialog's
  // choice that a text command makes again: the Header dialog's new name as Rename).
  virtual void RecordAs(int id, const std::vector<std::string>& answers) = 0;
  // A file opened by the user (not by a script): the recipe opens it too. digest is the
  // file's SHA-256 when the reading made it; "" has it made here.
  virtual void NoteOpened(const std::string& path, const std::string& digest = "") = 0;
  // The window's work is in a session file now (saved or opened): nothing to recover.
  virtual void NoteSessionSaved() = 0;
  // What View > Follow follows.
  virtual FollowState& Following() = 0;
};

// The parts every operation shares, on any context.
// Runs an operation's work beside the window; Esc or Cancel stop it through the control it is
// given. False when the work ran out of memory: then it has said so ("<operation>: not enough
// memory …"), and its caller must use nothing it made.
[[nodiscard]] bool RunOperation(CommandContext& context, const std::string& operation,
                                const std::function<void(const WorkControl&)>& work);
// Why an operation made or changed nothing: a stop is status text, any other failure a box.
CommandOutcome FailureOf(const std::string& operation, AnalysisCode code);
// Plots what an operation made and says so ("Deriv of SINE: 64 points", with the points
// skipped for missing values), or why nothing was made; symbol (unless −1) is its symbol and
// more is added to the status text.
CommandOutcome ShowMade(CommandContext& context, const std::string& operation,
                        AnalysisResult result, int symbol = -1, const std::string& more = "");
// Whether the plot has an active dataset (what most operations work on).
bool HasActiveDataset(CommandContext& context);
// The base of a unit that needs an active dataset before it asks anything.
struct NeedsActiveDataset {
  static bool Ready(CommandContext& context) { return HasActiveDataset(context); }
};
// The home view fitted to every plotted item, and shown.
void ResetView(CommandContext& context);
// The Input dialog's answer to a text command's question: from the partner's block for a
// partner's command, else asked; nothing on Cancel.
std::optional<std::string> AskText(CommandContext& context, const Question& question);
// Shows how a command ended (a box, the status text or nothing).
void Report(WindowServices& services, const CommandOutcome& outcome);

// A text command's unit has Ask(context) → Question, Parse(text) → Parsed<Params> and Run;
// others have Ask(context) → optional<Params> (a dialog), optionally FromPartner(context), and
// Run; Params NoParams asks nothing.
template <class Unit>
concept TextCommand = requires(std::string_view text) {
  { Unit::Parse(text) } -> std::same_as<Parsed<typename Unit::Params>>;
};

// The parameters a typed answer gives; a refusal says why in a box (an empty answer says
// nothing).
template <class Unit>
std::optional<typename Unit::Params> ParseOrSay(CommandContext& context, std::string_view text) {
  Parsed<typename Unit::Params> parsed = Unit::Parse(text);
  if (!parsed.params && !parsed.error.empty()) context.Services().MessageBox(parsed.error);
  return std::move(parsed.params);
}

// A command's parameters: none; a partner's values decoded from the block (FromPartner);
// the text question's answer, parsed; or the unit's own dialog. Nothing on Cancel or refusal.
template <class Unit>
std::optional<typename Unit::Params> FindParams(CommandContext& context) {
  if constexpr (std::is_same_v<typename Unit::Params, NoParams>) {
    return NoParams{};
  } else {
    if constexpr (requires { Unit::FromPartner(context); }) {
      if (context.Call().source == CommandSource::Partner) return Unit::FromPartner(context);
    }
    if constexpr (TextCommand<Unit>) {
      const std::optional<std::string> text = AskText(context, Unit::Ask(context));
      if (!text) return std::nullopt;
      return ParseOrSay<Unit>(context, *text);
    } else {
      return Unit::Ask(context);
    }
  }
}

// A command that works on the active dataset (Ready) asks nothing without one.
template <class Unit>
bool IsReady(CommandContext& context) {
  if constexpr (requires { Unit::Ready(context); })
    return Unit::Ready(context);
  else
    return true;
}

template <class Unit>
void Invoke(CommandContext& context) {
  if (!IsReady<Unit>(context)) return;
  if (std::optional<typename Unit::Params> params = FindParams<Unit>(context))
    Report(context.Services(), Unit::Run(context, std::move(*params)));
}

// The same with a typed answer given (a script's queued ANSWER): its first line parsed and
// run, as the Input dialog would have taken it, no question asked. False, the answer not
// taken, for a command that asks no typed question or is not ready to.
template <class Unit>
bool InvokeWith(CommandContext& context, const std::string& answer) {
  if constexpr (TextCommand<Unit>) {
    if (!IsReady<Unit>(context)) return false;
    const std::string_view firstLine =
        std::string_view(answer).substr(0, answer.find_first_of("\r\n"));
    context.NoteAnswer(std::string(firstLine));
    if (std::optional<typename Unit::Params> params = ParseOrSay<Unit>(context, firstLine))
      Report(context.Services(), Unit::Run(context, std::move(*params)));
    return true;
  } else {
    return false;
  }
}

}  // namespace torven
