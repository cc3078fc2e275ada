// The plot window: the command dispatch, painting, and what commands reach of the window.
#include "app/PlotWindow.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <type_traits>

#include "app/AnalysisCommands.h"
#include "app/CommandTable.h"
#include "app/DatasetCommands.h"
#include "app/FileCommands.h"
#include "app/Output.h"
#include "app/Recovery.h"
#include "app/Follow.h"
#include "app/RemoteData.h"
#include "app/SaveCommands.h"
#include "app/Session.h"
#include "app/UndoCommands.h"
#include "app/ViewCommands.h"
#include "io/Sha256.h"

namespace torven {

namespace {

using Handler = void (*)(CommandContext& context);
using AnswerHandler = bool (*)(CommandContext& context, const std::string& answer);

// NO_HANDLER and BY_PLATFORM stand for no unit: nothing to run here.
template <class Unit>
constexpr Handler HandlerFor() {
  if constexpr (std::is_void_v<Unit>)
    return nullptr;
  else
    return &Invoke<Unit>;
}

template <class Unit>
constexpr AnswerHandler AnswerHandlerFor() {
  if constexpr (std::is_void_v<Unit>)
    return nullptr;
  else if constexpr (TextCommand<Unit>)
    return &InvokeWith<Unit>;
  else
    return nullptr;
}

// Whether the command's parameters come from a dialog of its own (not a typed answer).
template <class Unit>
constexpr bool AsksInDialog() {
  if constexpr (std::is_void_v<Unit>)
    return false;
  else
    return !std::is_same_v<typename Unit::Params, NoParams> && !TextCommand<Unit>;
}

struct Entry {
  int id;
  Handler run;
  AnswerHandler runWithAnswer;
  bool asksInDialog;
};

#define NO_HANDLER void
#define BY_PLATFORM void
constexpr Entry kHandlers[] = {
#define COMMAND(name, id, unit) {name, HandlerFor<unit>(), AnswerHandlerFor<unit>(), AsksInDialog<unit>()},
#include "app/Commands.def"
#undef COMMAND
};
#undef NO_HANDLER
#undef BY_PLATFORM

const Entry* FindEntry(int id) {
  for (const Entry& entry : kHandlers)
    if (entry.id == id) return &entry;
  return nullptr;
}

}  // namespace

PlotWindow::PlotWindow(WindowServices& services, std::vector<std::string> arguments)
    : m_answering(services), m_services(m_answering), m_arguments(std::move(arguments)) {
  Settled([this] {
    ClearWorkspace();
    NoteRecorded();  // the recipe starts from the empty plot
  });
  m_services.SetPaneText(0, "Workspace cleared.");
  OpenCommandLineFiles(m_arguments);
}

PlotWindow::~PlotWindow() {
  m_plot.reset();  // the plot refers to datasets: it goes first
}

void PlotWindow::RunStoppable(const std::function<void()>& work,
                              const std::atomic<double>* progress) {
  // Inside a script, a stop meant for the script must reach it afterwards.
  if (!ScriptRunning()) {
    Engine().ClearInterrupt();
    m_cancel.Reset();
  }
  m_services.RunStoppable(
      work,
      [this] {
        Engine().Interrupt();
        m_cancel.Cancel();
      },
      progress);
}

PartnerParameters PlotWindow::Partner() const {
  return PartnerParameters([this](std::size_t offset, void* out, std::size_t n) {
    return m_exchange.Read(offset, out, n);
  });
}

void PlotWindow::OnPartnerCommand(int id, std::int32_t value) {
  m_answering.RunPartnerCommand([&] { OnCommand(id, value); });
}

bool PlotWindow::HasHandler(int id) const {
  const CommandInfo* command = FindCommand(id);
  const Entry* entry = FindEntry(id);
  return command && command->handled && entry && entry->run;
}

void PlotWindow::OnCommand(int id, std::int32_t value) {
  if (Dragging() || !HasHandler(id)) return;
  const CommandSource source = value == 1 ? CommandSource::Partner : CommandSource::User;
  Dispatch({id, source, value}, [&] { FindEntry(id)->run(*this); });
}

bool PlotWindow::OnCommandWithAnswer(int id, const std::string& answer) {
  const Entry* entry = FindEntry(id);
  if (Dragging() || !HasHandler(id) || !entry->runWithAnswer) return false;
  bool taken = false;
  Dispatch({id, CommandSource::User, 0}, [&] { taken = entry->runWithAnswer(*this, answer); });
  return taken;
}

void PlotWindow::Dispatch(const CommandCall& call, const std::function<void()>& run) {
  EndGesture();
  const CommandCall outer = m_call;  // a script's command may run inside another command
  // What the user does (not a script's commands: the script is the step) goes into the recipe.
  const bool recorded = outer.id == 0 && !ScriptRunning();
  if (recorded) {
    m_answers.clear();
    m_lastPushed = nullptr;
    m_changedWithoutStep = false;
    m_recordAs.reset();
    // "Undone: …" belongs to the undo: the next command does not leave it standing.
    if (m_saysUndone && call.id != ID_EDIT_UNDO && call.id != ID_EDIT_REDO) m_services.SetPaneText(0, "");
    m_saysUndone = false;
  }
  const std::uint64_t revision = m_plot->Revision();
  const std::vector<const Dataset*> datasets = DatasetOrder();
  const std::size_t steps = m_recipe.Size();
  m_call = call;
  Settled([&] { RunRecorded(call.id, run); });
  m_call = outer;
  // What the command added to the recipe while it ran (a file opened) goes with its undo step.
  if (recorded) m_recipe.KeySince(steps, m_lastPushed);
  // A command with undo steps is a recipe step when it made one: one that changed nothing (a
  // view reset aside) would act on other data when an undo of an earlier step is replayed
  // before it. Others are a step when the plot changed.
  const bool changed = HasUndoStep(call.id) && call.id != ID_FILE_NEW
                           ? m_lastPushed || m_changedWithoutStep
                           : m_plot->Revision() != revision || DatasetOrder() != datasets || m_lastPushed;
  if (recorded && changed) RecordCommand(call);
}


std::vector<const Dataset*> PlotWindow::DatasetOrder() const {
  std::vector<const Dataset*> order;
  for (int i = 0; m_workspace && i < m_workspace->GetCount(); ++i) order.push_back(m_workspace->GetAt(i));
  return order;
}

int PlotWindow::ActiveIndex() const {
  const Dataset* active = m_plot ? m_plot->ActiveDataset() : nullptr;
  return active ? m_workspace->IndexOf(active) : -1;
}

void PlotWindow::RecordCommand(const CommandCall& call) {
  if (!RecipeRecords(call.id)) return;
  const Entry* entry = FindEntry(call.id);
  std::string lines;
  if (m_recordAs)
    lines = CommandStep(m_recordAs->first, m_recordAs->second);
  else if (call.source == CommandSource::Partner)
    lines = std::string(RECIPE_NOT_REPLAYABLE) + " \\ partner command " + std::to_string(call.id) +
            ": its values were in the exchange block";
  else if (entry && entry->asksInDialog && m_answers.empty())
    lines = std::string(RECIPE_NOT_REPLAYABLE) + " \\ command " + std::to_string(call.id) +
            ": chosen in its dialog, not replayed";
  else
    lines = CommandStep(call.id, m_answers);
  if (ActiveIndex() != m_recordedActive && ActiveIndex() >= 0) lines += "\n" + SelectStep(ActiveIndex());
  m_recipe.Add(lines, m_lastPushed);
  NoteRecorded();
}

void PlotWindow::NoteRecorded() {
  m_recordedActive = ActiveIndex();
  m_recordedWindow = m_plot->CurrentWindow();
}

void PlotWindow::NoteOpened(const std::string& path, const std::string& digest) {
  // A file by its absolute name and digest; a database's address as it is (its rows have none).
  const bool address = path.find("://") != std::string::npos;
  std::error_code error;
  const std::string absolute = address ? path : std::filesystem::absolute(path, error).string();
  const std::string name = error ? path : absolute;
  if (!address) {
    // Hashed beside the window (a large file takes a while; Esc stops it) unless the reading
    // hashed it already.
    std::string sha256 = digest;
    if (sha256.empty()) RunStoppable([&] { sha256 = Sha256OfFile(name, m_cancel.Flag()); });
    m_recipe.NoteInput(name, sha256);
  }
  // The answers its questions were given (the columns), then the file.
  std::string lines;
  for (const std::string& answer : m_answers)
    if (const std::string literal = ForthStringLiteral(answer); !literal.empty()) lines += literal + " ANSWER ";
  m_answers.clear();
  // By its absolute name, its datasets named as the user's name for it named them.
  m_recipe.Add(lines + OpenStep(name, address ? "" : path), m_lastPushed);
  NoteRecorded();
}

void PlotWindow::RecordGesture() {
  if (m_call.id != 0 || ScriptRunning() || m_typedLine || !m_plot) return;
  if (ActiveIndex() != m_recordedActive) {
    if (ActiveIndex() >= 0) m_recipe.Add(SelectStep(ActiveIndex()));
    m_recordedActive = ActiveIndex();
  }
  if (m_plot->CurrentWindow() != m_recordedWindow) {
    m_recipe.AddView(m_plot->CurrentWindow());
    m_recordedWindow = m_plot->CurrentWindow();
  }
}

int PlotWindow::RunConsoleLine(const std::string& line) {
  const std::uint64_t revision = m_plot->Revision();
  const std::vector<const Dataset*> datasets = DatasetOrder();
  m_lastPushed = nullptr;
  m_typedLine = true;
  const int code = RunForthText(line);
  m_typedLine = false;
  if (m_plot->Revision() != revision || DatasetOrder() != datasets || m_lastPushed) {
    m_recipe.Add(line, m_lastPushed);
    NoteRecorded();
  }
  return code;
}

bool PlotWindow::HasUnsavedWork() const {
  return HasUnsavedData() || m_recipe.Text() != m_savedRecipe;
}

WriteResult PlotWindow::AutoSave() {
  const std::string path = OwnRecoveryPath();
  if (!HasUnsavedWork()) {
    // Saved since: what the recovery session held is safe.
    if (!m_recoveredRecipe.empty()) std::remove(path.c_str());
    m_recoveredRecipe.clear();
    return {};
  }
  const std::string recipe = m_recipe.Text();
  if (recipe == m_recoveredRecipe && m_plot->Revision() == m_recoveredRevision) return {};
  const WriteResult written = WriteRecovery(*this, path);
  if (written.Ok()) {
    m_recoveredRecipe = recipe;
    m_recoveredRevision = m_plot->Revision();
  }
  return written;
}

void PlotWindow::EndCleanly() {
  const std::string path = OwnRecoveryPath();
  if (!path.empty()) std::remove(path.c_str());
  m_recoveredRecipe.clear();
}

bool PlotWindow::OfferRecovery() {
  bool offered = false;
  Settled([&] { offered = torven::OfferRecovery(*this); });
  return offered;
}

void PlotWindow::Settled(const std::function<void()>& work) {
  work();
  RecordGesture();
  if (!m_plot || m_plot->Revision() == m_shownRevision) return;
  m_shownRevision = m_plot->Revision();
  m_gestures.FollowPointer();
  m_services.Invalidate();
}

void PlotWindow::OnPaint(Surface& surface, const Rect& client, bool updateEmpty) {
  if (updateEmpty) return;
  m_plot->Layout(client, &surface);
  // Views of datasets kept elsewhere are made beside the window, which paints again then.
  m_plot->SetRemoteReady([this] { m_services.Post([this] { m_services.Invalidate(); }); });
  const bool fontMade = m_plot->Draw(surface);
  m_plot->SetRemoteReady(nullptr);
  if (!fontMade) m_services.MessageBox(FONT_NOT_AVAILABLE);
  m_plot->List().PaintSelectors(surface);
  // A dataset kept elsewhere says while its view is asked for, and why it could not be had.
  std::string notice;
  for (int i = 0; i < m_plot->List().Count(); ++i) {
    const Dataset* d = m_plot->List().At(i)->m_dataset;
    const RemoteSource* remote = d->Remote();
    if (!remote) continue;
    if (remote->Asking()) notice = "Asking " + remote->Where() + " for the view of " + d->GetName() + " (Esc stops)...";
    else if (!remote->LastError().empty() && notice.empty()) notice = "Cannot draw " + d->GetName() + ": " + remote->LastError();
  }
  if (!notice.empty()) m_services.SetPaneText(0, notice);
  else if (m_remoteNotice) m_services.SetPaneText(0, "");
  m_remoteNotice = !notice.empty();
  m_services.SetTitle(Title());
  m_shownRevision = m_plot->Revision();  // what is painted needs no repaint
}

void PlotWindow::OnFollowTimer() {
  if (ScriptRunning()) return;
  Settled([this] { FollowLook(*this); });
}

bool PlotWindow::StopRemoteViews() {
  bool stopped = false;
  for (int i = 0; m_plot && i < m_plot->List().Count(); ++i)
    if (RemoteSource* remote = m_plot->List().At(i)->m_dataset->Remote(); remote && remote->Asking()) {
      remote->StopAsking();
      stopped = true;
    }
  if (stopped) {
    m_services.SetPaneText(0, "Stopped: the view is drawn from the last one the server made.");
    m_remoteNotice = false;
  }
  return stopped;
}

bool PlotWindow::HasUnsavedData() const {
  if (!m_workspace) return false;  // the first File New
  for (int i = 0; i < m_workspace->GetCount(); ++i)
    if (m_workspace->GetAt(i)->IsUnsaved()) return true;
  return false;
}

bool PlotWindow::ConfirmDiscard() {
  if (!HasUnsavedData()) return true;
  VerifyDialog question(
      "Some datasets were made or changed here and never saved. "
      "Save the session first?",
      DialogKind::Unsaved);
  const int answer = m_services.RunDialog(question);
  if (answer == kVerifyNo) return true;
  if (answer != kDialogOk) return false;
  // As File > Save Session: to the window's session file, or one asked for.
  std::optional<std::string> chosen = m_sessionPath;
  if (chosen->empty()) chosen = m_services.AskSaveFile(SESSION_FILTER);
  if (!chosen || chosen->empty()) return false;
  return SaveSessionFile(*chosen).Ok();
}

std::string PlotWindow::Title() const {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return "Torven";
  const std::string& file = d->GetFile();
  const std::string shown = file.empty() ? d->GetName() : file.substr(file.rfind('/') + 1);
  return shown + " \u2014 Torven";
}

void PlotWindow::ClearWorkspace() {
  // The user's choices of look stay; the titles belonged to the data that goes.
  const TickStyle ticks = m_plot ? m_plot->GetTickStyle() : TickStyle::Equal;
  const LegendCorner legend = m_plot ? m_plot->Legend() : LegendCorner::None;
  const PlotStyle style = m_plot ? m_plot->Style() : PlotStyle{};
  const bool logX = m_plot && m_plot->LogX(), logY = m_plot && m_plot->LogY();
  const bool logRight = m_plot && m_plot->LogRight();
  m_plot.reset();  // it refers to the datasets that go next
  // The datasets go through Discard: a recorded File New can be undone.
  while (m_workspace && m_workspace->GetCount() > 0)
    Discard(m_workspace->Remove(m_workspace->GetAt(m_workspace->GetCount() - 1)));
  m_workspace = std::make_unique<Workspace>();
  m_plot = std::make_unique<PlotState>();
  m_shownRevision = ~std::uint64_t(0);  // a new plot: shown afresh
  m_plot->SetTickStyle(ticks);
  m_plot->SetLegend(legend);
  m_plot->SetStyle(style);
  m_plot->SetLogAxes(logX, logY);
  m_plot->SetLogRight(logRight);
  ResetView(*this);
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
}

CommandOutcome PlotWindow::SaveWorkspaceFile(const std::string& path) {
  CommandOutcome outcome = torven::SaveWorkspaceFile(*this, path);
  Report(m_services, outcome);
  return outcome;
}

CommandOutcome PlotWindow::SaveSessionFile(const std::string& path) {
  CommandOutcome outcome;
  Settled([&] { outcome = torven::SaveSessionFile(*this, path); });
  Report(m_services, outcome);
  return outcome;
}

CommandOutcome PlotWindow::WriteMetafile(const std::string& path) {
  CommandOutcome outcome;
  Settled([&] { outcome = torven::WriteMetafile(*this, path); });
  Report(m_services, outcome);
  return outcome;
}

CommandOutcome PlotWindow::SaveDataFile(const std::string& path) {
  CommandOutcome outcome = torven::SaveDataFile(*this, path);
  Report(m_services, outcome);
  return outcome;
}

void PlotWindow::OpenFile(const std::string& name, const std::string& namedAs) {
  // A file the user opens (command line, dropped) is a step of its own, undone as File Open's.
  if (m_call.id == 0 && !ScriptRunning()) {
    Dispatch({ID_FILE_OPEN, CommandSource::User, 0}, [&] { torven::OpenFile(*this, name, namedAs); });
    return;
  }
  Settled([&] { torven::OpenFile(*this, name, namedAs); });
}

void PlotWindow::OpenCommandLineFiles(const std::vector<std::string>& arguments) {
  for (const std::string& name : SplitCommandLine(arguments)) OpenFile(name);
}

int PlotWindow::RunForthFile(const std::string& path) { return m_scripts.RunFile(path); }

int PlotWindow::RunRecipe(const std::string& recipe, const std::string& name) {
  m_answering.SetReplayingStrangersRecipe(true);
  int code = 0;
  Settled([&] { code = m_scripts.RunRecipe(recipe, name); });
  m_answering.SetReplayingStrangersRecipe(false);
  return code;
}

int PlotWindow::RunForthText(const std::string& text) {
  int code = 0;
  Settled([&] { code = m_scripts.RunText(text); });
  return code;
}

}  // namespace torven
