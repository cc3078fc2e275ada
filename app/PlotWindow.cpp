// The plot window's logic: commands, painting, readout, File New and opening files.
#include "app/PlotWindow.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/CommandTable.h"
#include "app/ImportDialog.h"
#include "data/Text.h"
#include "io/Hdf5Import.h"
#include "expr/Expression.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"
#include "io/DataImport.h"
#include "io/FileName.h"
#include "io/ParseLine.h"
#include "io/WorkspaceFile.h"

namespace torven {

namespace {


using Handler = void (*)(PlotWindow& window, int lParam);

// What the window does for each command of the list, by id; null for the others.
#define NO_HANDLER
#define BY_PLATFORM
const std::pair<int, Handler> kHandlers[] = {
#define COMMAND(name, id, call)                                                  \
  {name, IsWindowEntry(#call)                                                    \
             ? Handler([]([[maybe_unused]] PlotWindow& w, [[maybe_unused]] int lParam) { call; }) \
             : nullptr},
#include "app/Commands.def"
#undef COMMAND
};
#undef NO_HANDLER
#undef BY_PLATFORM

Handler FindHandler(int id) {
  for (const auto& [command, handler] : kHandlers)
    if (command == id) return handler;
  return nullptr;
}

}  // namespace

std::string Keyword(const std::string& text) {
  std::string word(Trimmed(text));
  for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return word;
}

std::optional<std::string> AskInput(WindowServices& services, const std::string& prompt,
                                    const std::string& initial) {
  InputDialog dialog(prompt, initial);
  if (services.RunDialog(dialog) != kDialogOk) return std::nullopt;
  return dialog.Answer();
}

std::vector<std::string> SplitCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (const std::string& argument : arguments) {
    // A name of an existing file stays whole, commas and all ("run,2024.dat").
    const bool noPeriod = argument.find('.') == std::string::npos;
    if (!argument.empty() && (access(argument.c_str(), F_OK) == 0 ||
                              (noPeriod && access((argument + ".dat").c_str(), F_OK) == 0))) {
      names.push_back(argument);
      continue;
    }
    std::size_t start = 0;
    for (;;) {
      std::size_t end = argument.find_first_of(",\t\n", start);
      std::string piece = argument.substr(start, end == std::string::npos ? end : end - start);
      if (!piece.empty()) names.push_back(piece);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return names;
}

PlotWindow::PlotWindow(WindowServices& services, std::vector<std::string> arguments)
    : m_answering(services), m_services(m_answering), m_forth(std::make_unique<ForthEngine>()),
      m_arguments(std::move(arguments)) {
  m_forthWords.Bind(*m_forth);
  OnFileNew();
  OpenCommandLineFiles(m_arguments);
}

PlotWindow::~PlotWindow() {
  m_plot.reset();  // the plot refers to datasets: it goes first
}

void PlotWindow::RunStoppable(const std::function<void()>& work,
                               const std::atomic<double>* progress) {
  // Inside a script, a stop meant for the script must reach it afterwards.
  if (!ScriptRunning()) m_forth->ClearInterrupt();
  m_services.RunStoppable(work, [this] { m_forth->Interrupt(); }, progress);
}

void PlotWindow::OnPartnerCommand(int id, int lParam) {
  m_answering.RunPartnerCommand([&] { OnCommand(id, lParam); });
}

bool PlotWindow::HasHandler(int id) const {
  const CommandInfo* command = FindCommand(id);
  return command && command->handled && FindHandler(id);
}

void PlotWindow::OnCommand(int id, int lParam) {
  // During a zoom drag every command is dropped.
  if (m_dragging || !HasHandler(id)) return;
  EndGesture();
  RunRecorded(id, [&] { FindHandler(id)(*this, lParam); });
}

void PlotWindow::OnPaint(Surface& surface, const Rect& client, bool updateEmpty) {
  if (updateEmpty) return;
  m_plot->Layout(client, &surface);
  if (!m_plot->Draw(surface)) m_services.MessageBox(FONT_NOT_AVAILABLE);
  m_plot->List().PaintSelectors(surface);
  m_services.SetTitle(Title());
}

void PlotWindow::ShowReadout(int x, int y) {
  auto [xText, yText] = m_plot->TrackMouse(x, y);
  m_services.SetPaneText(1, xText.substr(0, 63));
  m_services.SetPaneText(2, yText.substr(0, 63));
}

void PlotWindow::FollowPointer() {
  // The view moved under a pointer that did not: what lies under it now.
  if (m_pointerSeen) ShowReadout(m_plot->m_mouse.x, m_plot->m_mouse.y);
}

void PlotWindow::OnMouseMove(int x, int y) {
  m_pointerSeen = true;
  ShowReadout(x, y);
  const DatasetPlot* over = m_dragging || m_panning ? nullptr : m_plot->List().HitTest(x, y);
  m_services.SetToolTip(over ? over->m_dataset->GetName() + ": " +
                                   std::to_string(over->m_dataset->GetPointCount()) + " points"
                             : "");
  if (m_dragging) m_services.SetRubberBand(RubberBand());
  if (m_panning) {
    GestureView(PannedWindow(*m_plot->CurrentView(), x - m_panLast.x, y - m_panLast.y));
    m_panLast = Point{x, y};
  }
}

void PlotWindow::GestureView(const std::optional<std::array<float, 4>>& window) {
  if (!window) return;
  if (m_gesture) {
    m_plot->SetCurrentWindow(*window);
  } else {
    m_plot->PushView(m_plot->CurrentView()->IsPolar() ? VIEW_POLAR : VIEW_CARTESIAN, *window);
    m_gesture = true;
  }
  FollowPointer();
  m_services.Invalidate();
}

void PlotWindow::OnWheel(int x, int y, double notches, ZoomAxes axes) {
  if (m_dragging || m_panning) return;
  // A notch away from the user zooms in by 15 %, one towards the user out as much.
  GestureView(ZoomedWindow(*m_plot->CurrentView(), x, y, std::pow(0.85, notches), axes));
}

void PlotWindow::OnPanStart(int x, int y) {
  if (m_dragging || m_panning) return;
  EndGesture();
  m_panning = true;
  m_panLast = Point{x, y};
}

void PlotWindow::OnPanEnd() {
  m_panning = false;
  EndGesture();
}

void PlotWindow::OnArrowKey(int dx, int dy) {
  if (m_dragging || m_panning) return;
  const Rect& r = m_plot->CurrentView()->m_rect;
  // The picture moves the other way: the view goes right, its content left.
  GestureView(PannedWindow(*m_plot->CurrentView(), -dx * (r.right - r.left) / 10.0,
                           dy * (r.bottom - r.top) / 10.0));
}

void PlotWindow::OnHome() {
  m_plot->FitHome();
  // Home is a step of the view history: Back returns to the view it was pressed in.
  const CartesianTransform* home = m_plot->ViewAt(0);
  if (m_plot->CurrentIndex() != 0 && home)
    m_plot->PushView(home->IsPolar() ? VIEW_POLAR : VIEW_CARTESIAN, home->m_window);
  else
    m_plot->GoHome();
  FollowPointer();
  m_services.Invalidate();
}

Rect PlotWindow::RubberBand() const {
  const Point last = m_plot->m_mouse;
  return Rect{std::min(m_anchor.x, last.x), std::min(m_anchor.y, last.y),
              std::max(m_anchor.x, last.x), std::max(m_anchor.y, last.y)};
}

void PlotWindow::OnLButtonDown(int x, int y) {
  if (m_dragging || m_panning) return;
  EndGesture();
  if (DatasetPlot* item = m_plot->List().HitTest(x, y)) {
    m_plot->List().SetActive(item);
    PaintSelectors();
    // The title bar names the active dataset's file: at once, without drawing the plot again.
    m_services.SetTitle(Title());
    return;
  }
  // A zoom drag: the band runs from here to the last mouse position, empty at the start.
  m_dragging = true;
  m_anchor = Point{x, y};
  m_plot->m_mouse = m_anchor;
  m_services.SetRubberBand(RubberBand());
}

void PlotWindow::OnLButtonUp() {
  if (!m_dragging) return;
  m_dragging = false;
  m_services.SetRubberBand(std::nullopt);
  // The band ends at the last position the mouse reported, not where the button rose.
  const Rect r = RubberBand();
  if (r.Width() > 9 && r.Height() > 9) {
    m_plot->PushView(VIEW_CARTESIAN,
                      m_plot->CurrentView()->RectToWindow(r.left, r.top, r.right, r.bottom));
    m_services.Invalidate();
  }
}

void PlotWindow::PaintSelectors() {
  m_services.DrawOnClient([this](Surface& s) { m_plot->List().PaintSelectors(s); });
}

void PlotWindow::OnRButtonDown(int x, int y) {
  if (m_dragging) return;
  DatasetPlot* item = m_plot->List().HitTest(x, y);
  if (!item) return;
  m_plot->List().SetSecond(item);
  PaintSelectors();
}

void PlotWindow::ResetView() {
  m_plot->FitHome();
  m_plot->GoHome();
  m_services.Invalidate();
}

bool PlotWindow::HasUnsavedData() const {
  if (!m_workspace) return false;  // the first File New
  for (int i = 0; i < m_workspace->GetCount(); ++i)
    if (m_workspace->GetAt(i)->IsUnsaved()) return true;
  return false;
}

bool PlotWindow::ConfirmDiscard() {
  if (!HasUnsavedData()) return true;
  VerifyDialog question("Some datasets were made or changed here and never saved. "
                         "Save them in a workspace file first?",
                         DialogKind::Unsaved);
  const int answer = m_services.RunDialog(question);
  if (answer == kVerifyNo) return true;
  if (answer != kDialogOk) return false;
  std::optional<std::string> chosen = m_services.AskSaveFile("Workspace (.TVW)|*.tvw|");
  return chosen && !chosen->empty() && SaveWorkspaceFile(*chosen) == 1;
}

std::string PlotWindow::Title() const {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d) return "Torven";
  const std::string& file = d->GetFile();
  const std::string shown = file.empty() ? d->GetName() : file.substr(file.rfind('/') + 1);
  return shown + " \u2014 Torven";
}

void PlotWindow::OnFileNew(int lParam) {
  if (lParam == 0 && !ScriptRunning() && m_services.AsksBeforeDiscarding() && !ConfirmDiscard())
    return;
  // The user's choices of look stay; the titles belonged to the data that goes.
  const TickStyle ticks = m_plot ? m_plot->GetTickStyle() : TickStyle::Equal;
  const LegendCorner legend = m_plot ? m_plot->Legend() : LegendCorner::None;
  const bool logX = m_plot && m_plot->LogX(), logY = m_plot && m_plot->LogY();
  m_plot.reset();  // it refers to the datasets that go next
  // The datasets go through Discard: a recorded File New can be undone.
  while (m_workspace && m_workspace->GetCount() > 0)
    Discard(m_workspace->Remove(m_workspace->GetAt(m_workspace->GetCount() - 1)));
  m_workspace = std::make_unique<Workspace>();
  m_plot = std::make_unique<PlotState>();
  m_plot->SetTickStyle(ticks);
  m_plot->SetLegend(legend);
  m_plot->SetLogAxes(logX, logY);
  m_services.SetPaneText(0, "Workspace cleared.");
  ResetView();
}

void PlotWindow::OnAbout() {
  AboutDialog about(m_exchangeSocket);
  m_services.RunDialog(about);
}

void PlotWindow::OnExpression(int lParam) {
  const std::optional<std::string> text =
      lParam == 1 ? Partner().Text(EXCHANGE_VALUES) : AskInput(m_services, EXPRESSION_PROMPT);
  if (text) ApplyExpressionText(*text);
}

void PlotWindow::ApplyExpressionText(const std::string& text) {
  if (text.empty()) return;
  std::ostringstream unseen;  // the runs' output is never shown
  ExpressionResult r;
  m_forth->loopProgress.store(0);
  RunStoppable([&] { r = ApplyExpression(*m_forth, m_plot->ActiveDataset(), text, unseen); },
               &m_forth->loopProgress);
  if (r.compileCode != 0 || r.runCode != 0)
    m_services.MessageBox(ExpressionFailureMessage(r, m_plot->ActiveDataset(), text));
  if (r.compileCode != 0) return;
  // Whatever the run returned: the extrema are new, so is the home view.
  m_plot->FitHome();
  m_services.Invalidate();
}

void PlotWindow::OnFileOpen(int lParam) {
  const std::optional<std::string> name =
      lParam == 1 ? Partner().Text(EXCHANGE_VALUES - 1) : m_services.AskOpenFile(OPEN_FILTERS);
  if (name) OpenFile(*name);
}

void PlotWindow::OpenCommandLineFiles(const std::vector<std::string>& arguments) {
  for (const std::string& name : SplitCommandLine(arguments)) OpenFile(name);
}

std::vector<int> PlotWindow::ChooseColumns(int nColumns) {
  char prompt[80];
  std::snprintf(prompt, sizeof prompt, "File contains %2d columns\nSelect columns to load:",
                nColumns);
  std::optional<std::string> answer = AskInput(m_services, prompt);
  if (!answer) return {};
  // "skip N" first: the data starts after N lines (for files whose description the rules
  // take for data); the columns follow.
  std::string columns = *answer;
  const std::size_t start = columns.find_first_not_of(" \t");
  if (start != std::string::npos && Keyword(columns.substr(start, 4)) == "skip" &&
      start + 4 < columns.size() && (columns[start + 4] == ' ' || columns[start + 4] == '\t')) {
    const char* from = columns.data() + start + 4;
    while (*from == ' ' || *from == '\t') ++from;
    int skip = 0;
    const auto [end, ec] = std::from_chars(from, columns.data() + columns.size(), skip);
    if (ec == std::errc() && skip > 0) {
      m_askedSkip = skip;
      columns.erase(0, static_cast<std::size_t>(end - columns.data()));
    }
  }
  return ColumnsTyped(columns);
}

void PlotWindow::OpenFile(std::string name) {
  if (name.empty()) return;
  // What the file adds comes from it (a Forth file's datasets are the script's making).
  const int before = m_workspace->GetCount();
  OpenNamedFile(name);
  if (UpperCase(name).find(".4TH") != std::string::npos) {
    m_services.NoteOpenedFile(name);
    return;
  }
  for (int i = before; i < m_workspace->GetCount(); ++i) m_workspace->GetAt(i)->SetFile(name);
  if (m_workspace->GetCount() > before) m_services.NoteOpenedFile(name);
}

void PlotWindow::OpenNamedFile(const std::string& name) {
  // The file is opened under the name as given (file names are case-sensitive here); the
  // extensions are tested on an upper-case copy, which also names the dataset.
  const std::string upper = UpperCase(name);
  if (upper.find(".TVW") != std::string::npos) {
    OpenWorkspaceFile(name);
    return;
  }
  if (upper.find(".4TH") != std::string::npos) {
    RunForthFile(name);
    return;
  }
  if (IsHdf5Name(name)) {
    m_openingName = name;
    // The array is chosen here, on the window's thread; only the reading runs beside it.
    ImportControl control;
    control.runLong = [this](const std::function<void()>& work) { RunStoppable(work); };
    const ImportResult r = ImportHdf5File(
        *m_workspace, name,
        [this](const std::vector<Hdf5Array>& arrays) { return ChooseArray(arrays); }, upper,
        control);
    // An HDF5 file has arrays, not lines: its refusals say so in their own words.
    if (r.code == IMPORT_NO_FIRST_LINE || (r.code == 0 && r.made.empty())) {
      m_services.MessageBox("Nothing read from " + name +
                            (r.reason.empty() ? std::string(".") : ": " + r.reason));
      return;
    }
    ShowImport(r, name);
    return;
  }
  ImportTextFile(name, name, upper);
}

void PlotWindow::ImportTextFile(const std::string& path, const std::string& shownName,
                                 const std::string& datasetName) {
  // Reading runs stoppable (Esc, SIGTERM): a pipe or a device may never end.
  ImportControl control;
  DataFilePreview preview;
  if (m_services.OffersImportDialog() && PreviewDataFile(path, 10, preview) &&
      preview.WorthShowing()) {
    ImportDialog dialog(shownName, preview);
    if (m_services.RunDialog(dialog) != kDialogOk) {
      m_services.SetPaneText(0, "Nothing read from " + shownName + ".");
      return;
    }
    control.layout = dialog.Layout();
    control.columns = dialog.Columns();
    control.skipLines = dialog.SkipLines();
  }
  // A typed answer may begin with "skip N": the lines before the data, said by the user.
  m_askedSkip = 0;
  control.askedSkip = &m_askedSkip;
  std::atomic<double> progress{0};
  control.cancel = &m_forth->interrupt;
  control.progress = &progress;
  control.runLong = [&](const std::function<void()>& work) { RunStoppable(work, &progress); };
  control.datasetName = datasetName;
  std::string file = path;  // the reader may add ".dat" to a name without one
  ShowImport(
      ImportDataFile(*m_workspace, file, [this](int n) { return ChooseColumns(n); }, control),
      shownName == path ? file : shownName);
}

void PlotWindow::ShowImport(const ImportResult& r, const std::string& name) {
  // The long-standing box texts first, then which file and why.
  const std::string why = "\n" + name + (r.reason.empty() ? "" : ": " + r.reason);
  if (r.code == IMPORT_CANNOT_OPEN) {
    m_services.MessageBox("Cannot open input file." + why);
    return;
  }
  if (r.code == IMPORT_NO_MEMORY) {
    m_services.MessageBox("Not enough memory to read " + name + "; nothing was kept.");
    return;
  }
  if (r.code == IMPORT_CANCELLED) {
    m_services.SetPaneText(0, "Reading " + name + " was stopped; nothing was kept.");
    return;
  }
  if (r.code <= 0 || r.made.empty()) {
    m_services.MessageBox("Cannot find first line of data in file." + why);
    return;
  }
  // Several datasets are named "FILE #2: column": the status names the file.
  std::string source = r.made.front()->GetName();
  if (r.made.size() > 1) source = source.substr(0, source.rfind(": "));
  std::string status = std::to_string(r.code) + " points read from " + source;
  if (r.made.size() > 1) status += " into " + std::to_string(r.made.size()) + " datasets";
  if (r.missing > 0)
    status += "; " + std::to_string(r.missing) + (r.missing == 1 ? " value" : " values") + " missing";
  if (r.beyondFloat > 0)
    status += "; " + std::to_string(r.beyondFloat) + (r.beyondFloat == 1 ? " value" : " values") +
              " beyond the float range";
  // The first dataset is plotted last, so that it is the active one.
  for (std::size_t i = r.made.size(); i-- > 0;) m_plot->AddPlot(r.made[i]);
  // Logarithmic axes stay for the next file (File New keeps them): never without a word.
  if (const std::string note = LogAxesNote(); !note.empty()) status += ". " + note;
  m_services.SetPaneText(0, status.substr(0, 319));
  // A names row titles the axes, unless titles were given.
  if (m_plot->Titles().Empty() && (!r.xName.empty() || !r.yName.empty()))
    m_plot->SetTitles({"", r.xName, r.yName});
  ResetView();
}

std::optional<Hdf5Choice> PlotWindow::ChooseArray(const std::vector<Hdf5Array>& arrays) {
  if (m_services.OffersImportDialog()) {
    ArrayImportDialog dialog(m_openingName, arrays);
    if (m_services.RunDialog(dialog) != kDialogOk) return std::nullopt;
    return dialog.Choice();
  }
  std::string prompt = "File holds " + std::to_string(arrays.size()) + " numeric array" +
                       (arrays.size() == 1 ? "" : "s") + ":\n";
  for (std::size_t i = 0; i < arrays.size() && i < 20; ++i)
    prompt += arrays[i].path + "  " + std::to_string(arrays[i].rows) + " x " +
              std::to_string(arrays[i].columns) + "\n";
  if (arrays.size() > 20) prompt += "...\n";
  prompt += "Select an array and columns to load:";
  std::optional<std::string> answer = AskInput(m_services, prompt);
  if (!answer) return std::nullopt;
  return ParseArrayChoice(*answer, arrays);
}

void PlotWindow::OpenWorkspaceFile(const std::string& path) {
  WorkspaceFile image;
  std::vector<Dataset*> byRecord;
  const int code = LoadWorkspaceFile(*m_workspace, path, image, &byRecord);
  if (code == WORKSPACE_FILE_NO_MEMORY) {
    m_services.MessageBox("Not enough memory to open " + path + ".");
    return;
  }
  if (code != WORKSPACE_FILE_READ) {
    m_services.MessageBox("TVW FILE CORRUPT");
    return;
  }
  // An entry names its record by number: names may repeat, within the file or in the
  // workspace already.
  for (const WorkspaceFile::PlotEntry& entry : image.m_plotEntries) {
    if (entry.dataset < 1 || entry.dataset > static_cast<int>(byRecord.size())) continue;
    if (Dataset* d = byRecord[entry.dataset - 1]) m_plot->AddPlotWithSymbol(d, entry.symbol);
  }
  ResetView();
}

int PlotWindow::RunForthFile(const std::string& path) {
  return RunScript(/*inConsole=*/false, [&] { return torven::RunForthFile(*m_forth, path, m_services.ScriptOutput()); });
}

int PlotWindow::RunForthText(const std::string& text) {
  const std::uint32_t first = m_inputLines + 1;
  m_inputLines += 1 + static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  // A console tells its failures where the typing is, as a terminal does.
  return RunScript(/*inConsole=*/true, [&] {
    ForthFileResult r = RunForthSource(*m_forth, text, m_services.ScriptOutput(), "input", first);
    // A definition typed over several lines goes on with the next one.
    if (r.compileCode == FORTH_COMPILE_UNFINISHED) r = ForthFileResult();
    return r;
  });
}

int PlotWindow::RunScript(bool inConsole, const std::function<ForthFileResult()>& run) {
  if (ScriptRunning()) {
    // One script at a time: the engine's compiler belongs to the one running.
    m_answering.Refuse();
    return FORTH_REFUSED;
  }
  ForthFileResult r;
  ++m_scriptDepth;
  m_forth->ClearInterrupt();
  m_answering.RunScript([&] { r = run(); }, [this] { m_forth->Interrupt(); });
  --m_scriptDepth;
  m_forthWords.EndRun(*m_forth);
  m_retiredDatasets.clear();
  if (r.Stopped()) {
    m_services.SetPaneText(0, r.message);
  } else if (!r.message.empty() && inConsole) {
    m_services.ScriptOutput() << "\n" << r.message << "\n";
    m_services.SetPaneText(0, r.message);
  } else if (!r.message.empty()) {
    m_services.MessageBox(r.message);
  }
  return r.compileCode != 0 ? r.compileCode : r.vmCode;
}

bool PlotWindow::ReadBlock(std::size_t offset, void* out, std::size_t n) const {
  return m_exchangeReady && m_exchangeBlock && m_exchangeBlock->Read(offset, out, n);
}

PartnerParameters PlotWindow::Partner() const {
  return PartnerParameters(
      [this](std::size_t offset, void* out, std::size_t n) { return ReadBlock(offset, out, n); });
}

void PlotWindow::OnExchangeAttach(int lParam) {
  if (m_exchangeReady) {
    // A new attachment begins: the old block is let go.
    m_exchangeKey = 0;
    m_exchangeReady = 0;
    m_exchangeBlock.reset();
  }
  const std::uint32_t half = static_cast<std::uint32_t>(lParam) & 0xFFFF;
  if (m_exchangeKey == 0) {
    m_exchangeKey = half;  // the low half
    return;
  }
  m_exchangeKey |= half << 16;
  // A key that names no block of this user's, or too small a one, attaches nothing.
  m_exchangeBlock = m_openExchangeBlock(m_exchangeKey);
  if (!m_exchangeBlock || !m_exchangeBlock->Write(0, EXCHANGE_IDENTIFICATION,
                                                    sizeof EXCHANGE_IDENTIFICATION)) {
    m_exchangeBlock.reset();
    m_exchangeKey = 0;
    return;
  }
  m_exchangeReady = 1;
}

void PlotWindow::OnExchangeReceive() {
  if (!m_exchangeReady) return;
  Dataset* d = ImportBlock(*m_workspace, *m_exchangeBlock);
  if (!d) return;
  m_plot->AddPlot(d);
  m_plot->FitHome();
  m_plot->GoHome();
  m_services.SetPaneText(0, "Dataset received from Rav Ara.");
  // No repaint of its own: the partner asks for one (Redraw) when it wants it.
}

void PlotWindow::OnExchangeSend() {
  const Dataset* d = m_plot->ActiveDataset();
  if (!d || !m_exchangeReady) return;
  if (ExportBlock(*d, *m_exchangeBlock)) m_services.SetPaneText(0, "Dataset sent to Rav Ara.");
}

void PlotWindow::OnRedraw() { m_services.Invalidate(); }

void PlotWindow::OnBack() {
  m_plot->Back();
  FollowPointer();
  m_services.Invalidate();
}

void PlotWindow::OnForward() {
  m_plot->Forward();
  FollowPointer();
  m_services.Invalidate();
}

void PlotWindow::OnUndoZoom() {
  m_plot->RemoveCurrentView();
  FollowPointer();
  m_services.Invalidate();
}

void PlotWindow::OnExtrema(int lParam) {
  const auto slots = lParam == 1 ? Partner().Extrema() : AskExtrema();
  if (slots) ApplyExtrema(*slots);
}

std::optional<std::array<float, 4>> PlotWindow::AskExtrema() {
  const auto w = m_plot->CurrentWindow();
  std::array<float, 4> slots{w[0], w[2], w[1], w[3]};
  // The view shown is offered, each limit in the fewest digits that give it back exactly.
  std::string shown;
  for (float v : slots) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    shown += (shown.empty() ? "" : ", ") + std::string(text, end);
  }
  std::optional<std::string> answer = AskInput(m_services, "Enter xmin, ymin, xmax, ymax:", shown);
  if (!answer || answer->empty()) return std::nullopt;
  float values[PARSE_MAX_VALUES];
  bool filled[PARSE_MAX_VALUES];
  int n = ParseLine(*answer, values, filled);
  // A slot that the answer does not fill (also an empty field) keeps its default.
  for (int i = 0; i < 4 && i < n; ++i)
    if (filled[i]) slots[i] = values[i];
  return slots;
}

void PlotWindow::ApplyExtrema(const std::array<float, 4>& slots) {
  // Typed and partner values come as xmin, ymin, xmax, ymax. A view needs finite limits (a
  // partner's NaN, or a double beyond a float's range, is none).
  for (float s : slots)
    if (!std::isfinite(s)) return;
  m_plot->PushView(VIEW_CARTESIAN, {slots[0], slots[2], slots[1], slots[3]});
  m_services.Invalidate();
}

void PlotWindow::OnAspect(int lParam) {
  const std::optional<float> ratio = lParam == 1 ? Partner().Aspect() : AskAspect();
  if (ratio) ApplyAspect(*ratio);
}

std::optional<float> PlotWindow::AskAspect() {
  char prompt[256];
  std::snprintf(prompt, sizeof prompt, "Current aspect ratio = %4.2f\nEnter desired ratio:",
                static_cast<double>(m_plot->CurrentAspect()));
  std::optional<std::string> answer = AskInput(m_services, prompt);
  if (!answer || answer->empty()) return std::nullopt;
  float values[PARSE_MAX_VALUES];
  if (ParseLine(*answer, values) < 1) return std::nullopt;
  return values[0];
}

void PlotWindow::ApplyAspect(float ratio) {
  if (!(ratio >= 0.1f && ratio <= 10.0f)) {
    m_services.MessageBox("Illegal aspect ratio");
    return;
  }
  m_plot->SetAspect(ratio);
  m_services.Invalidate();
}

void PlotWindow::OnCartesian() {
  m_plot->SwitchToCartesian();
  m_services.Invalidate();
}

void PlotWindow::OnPolar() {
  m_plot->SwitchToPolar();
  m_services.Invalidate();
}

void PlotWindow::OnPick() {
  if (m_workspace->GetCount() == 0) {
    m_services.MessageBox("There are no datasets in the database.");
    return;
  }
  std::vector<std::string> names;
  m_workspace->GetNames(names);
  PickDataDialog pick(names);  // every dataset, not only the first 32
  if (m_services.RunDialog(pick) == kDialogCancel || pick.Selection() < 0) return;
  if (Dataset* d = m_workspace->FindByName(names.at(pick.Selection()))) {
    m_plot->AddPlot(d);
    ResetView();
  }
}

void PlotWindow::OnDrop() {
  m_plot->DropActivePlot();
  m_plot->FitHome();
  m_services.Invalidate();
}

void PlotWindow::OnGrid(int lParam) {
  const std::optional<GridSettings> settings = lParam == 1 ? PartnerGrid() : AskGrid();
  if (settings) ApplyGrid(*settings);
}

std::optional<GridSettings> PlotWindow::AskGrid() {
  GridDialog dialog(m_plot->GetGrid().Settings());
  if (m_services.RunDialog(dialog) != kDialogOk) return std::nullopt;
  return dialog.Settings();
}

// The partner sends the tick counts; the lines stay as they are.
std::optional<GridSettings> PlotWindow::PartnerGrid() const {
  const auto ticks = Partner().Ticks();
  if (!ticks) return std::nullopt;
  GridSettings settings = m_plot->GetGrid().Settings();
  settings.xTicks = ticks->first;
  settings.yTicks = ticks->second;
  return settings;
}

void PlotWindow::OnTicks(int lParam) {
  const std::optional<std::string> text =
      AskParameters(lParam, "Ticks (equal or rounded):",
                    m_plot->GetTickStyle() == TickStyle::Rounded ? "rounded" : "equal");
  if (!text) return;
  const std::string answer = Keyword(*text);
  if (answer != "equal" && answer != "rounded") {
    m_services.MessageBox("Ticks takes equal (divisions of the view) or rounded (1, 2, 5 x 10^n)");
    return;
  }
  m_plot->SetTickStyle(answer == "rounded" ? TickStyle::Rounded : TickStyle::Equal);
  m_services.Invalidate();
}

void PlotWindow::OnScale(int lParam) {
  const bool x = m_plot->LogX(), y = m_plot->LogY();
  const std::optional<std::string> text = AskParameters(
      lParam, "Log axes (none, x, y or xy):", x && y ? "xy" : x ? "x" : y ? "y" : "none");
  if (!text) return;
  const std::string answer = Keyword(*text);
  if (answer != "none" && answer != "x" && answer != "y" && answer != "xy") {
    m_services.MessageBox("Scale takes none, x, y or xy (the axes drawn logarithmically)");
    return;
  }
  m_plot->SetLogAxes(answer.find('x') != std::string::npos, answer.find('y') != std::string::npos);
  ResetView();
  const std::string note = LogAxesNote();
  m_services.SetPaneText(0, note.empty() ? "Linear axes" : note);
}

std::string PlotWindow::LogAxesNote() const {
  const bool x = m_plot->LogX(), y = m_plot->LogY();
  if (!x && !y) return "";
  // Points with a value of 0 or less on a logarithmic axis leave gaps: said, with how many.
  long long hidden = 0;
  for (int i = 0; i < m_plot->List().Count(); ++i) {
    const Dataset* d = m_plot->List().At(i)->m_dataset;
    const float* p = d->GetPoints();
    const int k = d->GetDimension();
    for (long long j = 0; p && j < d->GetPointCount(); ++j)
      hidden += (x && p[j * k] <= 0) || (y && p[j * k + 1] <= 0);
  }
  std::string note = std::string(x && y ? "Both axes" : x ? "The x axis" : "The y axis") +
                     " logarithmic (Plot > Scale)";
  if (hidden > 0)
    note += "; " + std::to_string(hidden) + (hidden == 1 ? " point" : " points") +
            " at 0 or below not drawn";
  return note;
}

void PlotWindow::OnTitles(int lParam) {
  const PlotTitles& now = m_plot->Titles();
  const std::optional<std::string> text = AskParameters(
      lParam, "Title; x axis title; y axis title:", now.title + "; " + now.x + "; " + now.y);
  if (!text) return;
  PlotTitles titles;
  std::string* fields[] = {&titles.title, &titles.x, &titles.y};
  std::size_t start = 0;
  for (std::string* field : fields) {
    const std::size_t end = std::min(text->find(';', start), text->size());
    if (start <= text->size()) *field = Trimmed(text->substr(start, end - start)).substr(0, 120);
    start = end + 1;
  }
  m_plot->SetTitles(titles);
  m_services.Invalidate();
}

void PlotWindow::OnLegend(int lParam) {
  static const std::pair<const char*, LegendCorner> kCorners[] = {
      {"none", LegendCorner::None},
      {"top right", LegendCorner::TopRight},
      {"top left", LegendCorner::TopLeft},
      {"bottom right", LegendCorner::BottomRight},
      {"bottom left", LegendCorner::BottomLeft}};
  const char* now = "top right";
  for (const auto& [name, corner] : kCorners)
    if (corner == m_plot->Legend() && corner != LegendCorner::None) now = name;
  const std::optional<std::string> text = AskParameters(
      lParam, "Legend corner (top right, top left, bottom right, bottom left or none):", now);
  if (!text) return;
  for (const auto& [name, corner] : kCorners) {
    if (Keyword(*text) != name) continue;
    m_plot->SetLegend(corner);
    m_services.Invalidate();
    return;
  }
  m_services.MessageBox("Legend takes top right, top left, bottom right, bottom left or none");
}

void PlotWindow::ApplyGrid(const GridSettings& settings) {
  m_plot->GetGrid().Apply(settings);
  m_services.Invalidate();
}

void PlotWindow::OnColor(int lParam) {
  const Color current = m_plot->List().Active() ? m_plot->List().Active()->m_color : Color{0};
  const std::optional<Color> chosen =
      lParam == 1 ? Partner().Colour() : m_services.AskColor(current);
  if (chosen) ApplyColor(*chosen);
}

void PlotWindow::ApplyColor(Color color) {
  if (color == 0) return;  // black changes nothing
  m_plot->SetActiveColor(color);
  m_services.Invalidate();
}

void PlotWindow::OnSymbol(int symbol) {
  m_plot->SetActiveSymbol(symbol);
  m_services.Invalidate();
}

void PlotWindow::OnSymbolToggle() {
  m_plot->ToggleActiveSymbol();
  m_services.Invalidate();
}

}  // namespace torven
