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


using Handler = void (*)(CPlotWindow& window, int lParam);

// What the window does for each command of the list, by id; null for the others.
#define NO_HANDLER
#define BY_PLATFORM
const std::pair<int, Handler> kHandlers[] = {
#define COMMAND(name, id, call)                                                  \
  {name, IsWindowEntry(#call)                                                    \
             ? Handler([]([[maybe_unused]] CPlotWindow& w, [[maybe_unused]] int lParam) { call; }) \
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
  CInputDialog dialog(prompt, initial);
  if (services.RunDialog(dialog) != IDOK) return std::nullopt;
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

CPlotWindow::CPlotWindow(WindowServices& services, std::vector<std::string> arguments)
    : m_answering(services), m_services(m_answering), m_pForth(std::make_unique<ForthEngine>()),
      m_arguments(std::move(arguments)) {
  m_forthWords.Bind(*m_pForth);
  OnFileNew();
  OpenCommandLineFiles(m_arguments);
}

CPlotWindow::~CPlotWindow() {
  m_pPlot.reset();  // the plot refers to datasets: it goes first
}

void CPlotWindow::RunStoppable(const std::function<void()>& work,
                               const std::atomic<double>* progress) {
  // Inside a script, a stop meant for the script must reach it afterwards.
  if (!ScriptRunning()) m_pForth->ClearInterrupt();
  m_services.RunStoppable(work, [this] { m_pForth->Interrupt(); }, progress);
}

void CPlotWindow::OnPartnerCommand(int id, int lParam) {
  m_answering.RunPartnerCommand([&] { OnCommand(id, lParam); });
}

bool CPlotWindow::HasHandler(int id) const {
  const CommandInfo* command = FindCommand(id);
  return command && command->handled && FindHandler(id);
}

void CPlotWindow::OnCommand(int id, int lParam) {
  // During a zoom drag every command is dropped.
  if (m_bDragging || !HasHandler(id)) return;
  EndGesture();
  RunRecorded(id, [&] { FindHandler(id)(*this, lParam); });
}

void CPlotWindow::OnPaint(Surface& surface, const RECT& client, bool updateEmpty) {
  if (updateEmpty) return;
  m_pPlot->Layout(client, &surface);
  if (!m_pPlot->Draw(surface)) m_services.MessageBox(FONT_NOT_AVAILABLE);
  m_pPlot->List().PaintSelectors(surface);
  m_services.SetTitle(Title());
}

void CPlotWindow::ShowReadout(int x, int y) {
  auto [xText, yText] = m_pPlot->TrackMouse(x, y);
  m_services.SetPaneText(1, xText.substr(0, 63));
  m_services.SetPaneText(2, yText.substr(0, 63));
}

void CPlotWindow::FollowPointer() {
  // The view moved under a pointer that did not: what lies under it now.
  if (m_bPointerSeen) ShowReadout(m_pPlot->m_mouse.x, m_pPlot->m_mouse.y);
}

void CPlotWindow::OnMouseMove(int x, int y) {
  m_bPointerSeen = true;
  ShowReadout(x, y);
  const CTorven* over = m_bDragging || m_bPanning ? nullptr : m_pPlot->List().HitTest(x, y);
  m_services.SetToolTip(over ? over->m_pDataset->GetName() + ": " +
                                   std::to_string(over->m_pDataset->GetPointCount()) + " points"
                             : "");
  if (m_bDragging) m_services.SetRubberBand(RubberBand());
  if (m_bPanning) {
    GestureView(PannedWindow(*m_pPlot->CurrentView(), x - m_panLast.x, y - m_panLast.y));
    m_panLast = POINT{x, y};
  }
}

void CPlotWindow::GestureView(const std::optional<std::array<float, 4>>& window) {
  if (!window) return;
  if (m_bGesture) {
    m_pPlot->SetCurrentWindow(*window);
  } else {
    m_pPlot->PushView(m_pPlot->CurrentView()->IsPolar() ? VIEW_POLAR : VIEW_CARTESIAN, *window);
    m_bGesture = true;
  }
  FollowPointer();
  m_services.Invalidate();
}

void CPlotWindow::OnWheel(int x, int y, double notches, ZoomAxes axes) {
  if (m_bDragging || m_bPanning) return;
  // A notch away from the user zooms in by 15 %, one towards the user out as much.
  GestureView(ZoomedWindow(*m_pPlot->CurrentView(), x, y, std::pow(0.85, notches), axes));
}

void CPlotWindow::OnPanStart(int x, int y) {
  if (m_bDragging || m_bPanning) return;
  EndGesture();
  m_bPanning = true;
  m_panLast = POINT{x, y};
}

void CPlotWindow::OnPanEnd() {
  m_bPanning = false;
  EndGesture();
}

void CPlotWindow::OnArrowKey(int dx, int dy) {
  if (m_bDragging || m_bPanning) return;
  const RECT& r = m_pPlot->CurrentView()->m_rect;
  // The picture moves the other way: the view goes right, its content left.
  GestureView(PannedWindow(*m_pPlot->CurrentView(), -dx * (r.right - r.left) / 10.0,
                           dy * (r.bottom - r.top) / 10.0));
}

void CPlotWindow::OnHome() {
  m_pPlot->FitHome();
  // Home is a step of the view history: Back returns to the view it was pressed in.
  const C2D_Transform* home = m_pPlot->ViewAt(0);
  if (m_pPlot->CurrentIndex() != 0 && home)
    m_pPlot->PushView(home->IsPolar() ? VIEW_POLAR : VIEW_CARTESIAN, home->m_window);
  else
    m_pPlot->GoHome();
  FollowPointer();
  m_services.Invalidate();
}

RECT CPlotWindow::RubberBand() const {
  const POINT last = m_pPlot->m_mouse;
  return RECT{std::min(m_anchor.x, last.x), std::min(m_anchor.y, last.y),
              std::max(m_anchor.x, last.x), std::max(m_anchor.y, last.y)};
}

void CPlotWindow::OnLButtonDown(int x, int y) {
  if (m_bDragging || m_bPanning) return;
  EndGesture();
  if (CTorven* item = m_pPlot->List().HitTest(x, y)) {
    m_pPlot->List().SetActive(item);
    PaintSelectors();
    // The title bar names the active dataset's file: at once, without drawing the plot again.
    m_services.SetTitle(Title());
    return;
  }
  // A zoom drag: the band runs from here to the last mouse position, empty at the start.
  m_bDragging = true;
  m_anchor = POINT{x, y};
  m_pPlot->m_mouse = m_anchor;
  m_services.SetRubberBand(RubberBand());
}

void CPlotWindow::OnLButtonUp() {
  if (!m_bDragging) return;
  m_bDragging = false;
  m_services.SetRubberBand(std::nullopt);
  // The band ends at the last position the mouse reported, not where the button rose.
  const RECT r = RubberBand();
  if (r.Width() > 9 && r.Height() > 9) {
    m_pPlot->PushView(VIEW_CARTESIAN,
                      m_pPlot->CurrentView()->RectToWindow(r.left, r.top, r.right, r.bottom));
    m_services.Invalidate();
  }
}

void CPlotWindow::PaintSelectors() {
  m_services.DrawOnClient([this](Surface& s) { m_pPlot->List().PaintSelectors(s); });
}

void CPlotWindow::OnRButtonDown(int x, int y) {
  if (m_bDragging) return;
  CTorven* item = m_pPlot->List().HitTest(x, y);
  if (!item) return;
  m_pPlot->List().SetSecond(item);
  PaintSelectors();
}

void CPlotWindow::ResetView() {
  m_pPlot->FitHome();
  m_pPlot->GoHome();
  m_services.Invalidate();
}

bool CPlotWindow::HasUnsavedData() const {
  if (!m_pWorkspace) return false;  // the first File New
  for (int i = 0; i < m_pWorkspace->GetCount(); ++i)
    if (m_pWorkspace->GetAt(i)->IsUnsaved()) return true;
  return false;
}

bool CPlotWindow::ConfirmDiscard() {
  if (!HasUnsavedData()) return true;
  CVerifyDialog question("Some datasets were made or changed here and never saved. "
                         "Save them in a workspace file first?",
                         DialogKind::Unsaved);
  const int answer = m_services.RunDialog(question);
  if (answer == IDNO) return true;
  if (answer != IDOK) return false;
  std::optional<std::string> chosen = m_services.AskSaveFile("Workspace (.TVW)|*.tvw|");
  return chosen && !chosen->empty() && SaveWorkspaceFile(*chosen) == 1;
}

std::string CPlotWindow::Title() const {
  const CDataset* d = m_pPlot->ActiveDataset();
  if (!d) return "Torven";
  const std::string& file = d->GetFile();
  const std::string shown = file.empty() ? d->GetName() : file.substr(file.rfind('/') + 1);
  return shown + " \u2014 Torven";
}

void CPlotWindow::OnFileNew(int lParam) {
  if (lParam == 0 && !ScriptRunning() && m_services.AsksBeforeDiscarding() && !ConfirmDiscard())
    return;
  // The user's choices of look stay; the titles belonged to the data that goes.
  const TickStyle ticks = m_pPlot ? m_pPlot->GetTickStyle() : TickStyle::Equal;
  const LegendCorner legend = m_pPlot ? m_pPlot->Legend() : LegendCorner::None;
  const bool logX = m_pPlot && m_pPlot->LogX(), logY = m_pPlot && m_pPlot->LogY();
  m_pPlot.reset();  // it refers to the datasets that go next
  // The datasets go through Discard: a recorded File New can be undone.
  while (m_pWorkspace && m_pWorkspace->GetCount() > 0)
    Discard(m_pWorkspace->Remove(m_pWorkspace->GetAt(m_pWorkspace->GetCount() - 1)));
  m_pWorkspace = std::make_unique<CWorkspace>();
  m_pPlot = std::make_unique<CPlotState>();
  m_pPlot->SetTickStyle(ticks);
  m_pPlot->SetLegend(legend);
  m_pPlot->SetLogAxes(logX, logY);
  m_services.SetPaneText(0, "Workspace cleared.");
  ResetView();
}

void CPlotWindow::OnAbout() {
  CAboutDialog about(m_strExchangeSocket);
  m_services.RunDialog(about);
}

void CPlotWindow::OnExpression(int lParam) {
  const std::optional<std::string> text =
      lParam == 1 ? Partner().Text(EXCHANGE_VALUES) : AskInput(m_services, EXPRESSION_PROMPT);
  if (text) ApplyExpressionText(*text);
}

void CPlotWindow::ApplyExpressionText(const std::string& text) {
  if (text.empty()) return;
  std::ostringstream unseen;  // the runs' output is never shown
  ExpressionResult r;
  m_pForth->loopProgress.store(0);
  RunStoppable([&] { r = ApplyExpression(*m_pForth, m_pPlot->ActiveDataset(), text, unseen); },
               &m_pForth->loopProgress);
  if (r.compileCode != 0 || r.runCode != 0)
    m_services.MessageBox(ExpressionFailureMessage(r, m_pPlot->ActiveDataset(), text));
  if (r.compileCode != 0) return;
  // Whatever the run returned: the extrema are new, so is the home view.
  m_pPlot->FitHome();
  m_services.Invalidate();
}

void CPlotWindow::OnFileOpen(int lParam) {
  const std::optional<std::string> name =
      lParam == 1 ? Partner().Text(EXCHANGE_VALUES - 1) : m_services.AskOpenFile(OPEN_FILTERS);
  if (name) OpenFile(*name);
}

void CPlotWindow::OpenCommandLineFiles(const std::vector<std::string>& arguments) {
  for (const std::string& name : SplitCommandLine(arguments)) OpenFile(name);
}

std::vector<int> CPlotWindow::ChooseColumns(int nColumns) {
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

void CPlotWindow::OpenFile(std::string name) {
  if (name.empty()) return;
  // What the file adds comes from it (a Forth file's datasets are the script's making).
  const int before = m_pWorkspace->GetCount();
  OpenNamedFile(name);
  if (UpperCase(name).find(".4TH") != std::string::npos) {
    m_services.NoteOpenedFile(name);
    return;
  }
  for (int i = before; i < m_pWorkspace->GetCount(); ++i) m_pWorkspace->GetAt(i)->SetFile(name);
  if (m_pWorkspace->GetCount() > before) m_services.NoteOpenedFile(name);
}

void CPlotWindow::OpenNamedFile(const std::string& name) {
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
        *m_pWorkspace, name,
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

void CPlotWindow::ImportTextFile(const std::string& path, const std::string& shownName,
                                 const std::string& datasetName) {
  // Reading runs stoppable (Esc, SIGTERM): a pipe or a device may never end.
  ImportControl control;
  DataFilePreview preview;
  if (m_services.OffersImportDialog() && PreviewDataFile(path, 10, preview) &&
      preview.WorthShowing()) {
    CImportDialog dialog(shownName, preview);
    if (m_services.RunDialog(dialog) != IDOK) {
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
  control.cancel = &m_pForth->interrupt;
  control.progress = &progress;
  control.runLong = [&](const std::function<void()>& work) { RunStoppable(work, &progress); };
  control.datasetName = datasetName;
  std::string file = path;  // the reader may add ".dat" to a name without one
  ShowImport(
      ImportDataFile(*m_pWorkspace, file, [this](int n) { return ChooseColumns(n); }, control),
      shownName == path ? file : shownName);
}

void CPlotWindow::ShowImport(const ImportResult& r, const std::string& name) {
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
  for (std::size_t i = r.made.size(); i-- > 0;) m_pPlot->AddPlot(r.made[i]);
  // Logarithmic axes stay for the next file (File New keeps them): never without a word.
  if (const std::string note = LogAxesNote(); !note.empty()) status += ". " + note;
  m_services.SetPaneText(0, status.substr(0, 319));
  // A names row titles the axes, unless titles were given.
  if (m_pPlot->Titles().Empty() && (!r.xName.empty() || !r.yName.empty()))
    m_pPlot->SetTitles({"", r.xName, r.yName});
  ResetView();
}

std::optional<Hdf5Choice> CPlotWindow::ChooseArray(const std::vector<Hdf5Array>& arrays) {
  if (m_services.OffersImportDialog()) {
    CArrayImportDialog dialog(m_openingName, arrays);
    if (m_services.RunDialog(dialog) != IDOK) return std::nullopt;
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

void CPlotWindow::OpenWorkspaceFile(const std::string& path) {
  CWorkspaceFile image;
  std::vector<CDataset*> byRecord;
  const int code = LoadWorkspaceFile(*m_pWorkspace, path, image, &byRecord);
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
  for (const CWorkspaceFile::PlotEntry& entry : image.m_plotEntries) {
    if (entry.dataset < 1 || entry.dataset > static_cast<int>(byRecord.size())) continue;
    if (CDataset* d = byRecord[entry.dataset - 1]) m_pPlot->AddPlotWithSymbol(d, entry.symbol);
  }
  ResetView();
}

int CPlotWindow::RunForthFile(const std::string& path) {
  return RunScript(/*inConsole=*/false, [&] { return torven::RunForthFile(*m_pForth, path, m_services.ScriptOutput()); });
}

int CPlotWindow::RunForthText(const std::string& text) {
  const std::uint32_t first = m_nInputLines + 1;
  m_nInputLines += 1 + static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  // A console tells its failures where the typing is, as a terminal does.
  return RunScript(/*inConsole=*/true, [&] {
    ForthFileResult r = RunForthSource(*m_pForth, text, m_services.ScriptOutput(), "input", first);
    // A definition typed over several lines goes on with the next one.
    if (r.compileCode == FORTH_COMPILE_UNFINISHED) r = ForthFileResult();
    return r;
  });
}

int CPlotWindow::RunScript(bool inConsole, const std::function<ForthFileResult()>& run) {
  if (ScriptRunning()) {
    // One script at a time: the engine's compiler belongs to the one running.
    m_answering.Refuse();
    return FORTH_REFUSED;
  }
  ForthFileResult r;
  ++m_nScriptDepth;
  m_pForth->ClearInterrupt();
  m_answering.RunScript([&] { r = run(); }, [this] { m_pForth->Interrupt(); });
  --m_nScriptDepth;
  m_forthWords.EndRun(*m_pForth);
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

bool CPlotWindow::ReadBlock(std::size_t offset, void* out, std::size_t n) const {
  return m_bExchangeReady && m_pExchangeBlock && m_pExchangeBlock->Read(offset, out, n);
}

PartnerParameters CPlotWindow::Partner() const {
  return PartnerParameters(
      [this](std::size_t offset, void* out, std::size_t n) { return ReadBlock(offset, out, n); });
}

void CPlotWindow::OnExchangeAttach(int lParam) {
  if (m_bExchangeReady) {
    // A new attachment begins: the old block is let go.
    m_nExchangeKey = 0;
    m_bExchangeReady = 0;
    m_pExchangeBlock.reset();
  }
  const std::uint32_t half = static_cast<std::uint32_t>(lParam) & 0xFFFF;
  if (m_nExchangeKey == 0) {
    m_nExchangeKey = half;  // the low half
    return;
  }
  m_nExchangeKey |= half << 16;
  // A key that names no block of this user's, or too small a one, attaches nothing.
  m_pExchangeBlock = m_openExchangeBlock(m_nExchangeKey);
  if (!m_pExchangeBlock || !m_pExchangeBlock->Write(0, EXCHANGE_IDENTIFICATION,
                                                    sizeof EXCHANGE_IDENTIFICATION)) {
    m_pExchangeBlock.reset();
    m_nExchangeKey = 0;
    return;
  }
  m_bExchangeReady = 1;
}

void CPlotWindow::OnExchangeReceive() {
  if (!m_bExchangeReady) return;
  CDataset* d = ImportBlock(*m_pWorkspace, *m_pExchangeBlock);
  if (!d) return;
  m_pPlot->AddPlot(d);
  m_pPlot->FitHome();
  m_pPlot->GoHome();
  m_services.SetPaneText(0, "Dataset received from Rav Ara.");
  // No repaint of its own: the partner asks for one (Redraw) when it wants it.
}

void CPlotWindow::OnExchangeSend() {
  const CDataset* d = m_pPlot->ActiveDataset();
  if (!d || !m_bExchangeReady) return;
  if (ExportBlock(*d, *m_pExchangeBlock)) m_services.SetPaneText(0, "Dataset sent to Rav Ara.");
}

void CPlotWindow::OnRedraw() { m_services.Invalidate(); }

void CPlotWindow::OnBack() {
  m_pPlot->Back();
  FollowPointer();
  m_services.Invalidate();
}

void CPlotWindow::OnForward() {
  m_pPlot->Forward();
  FollowPointer();
  m_services.Invalidate();
}

void CPlotWindow::OnUndoZoom() {
  m_pPlot->RemoveCurrentView();
  FollowPointer();
  m_services.Invalidate();
}

void CPlotWindow::OnExtrema(int lParam) {
  const auto slots = lParam == 1 ? Partner().Extrema() : AskExtrema();
  if (slots) ApplyExtrema(*slots);
}

std::optional<std::array<float, 4>> CPlotWindow::AskExtrema() {
  const auto w = m_pPlot->CurrentWindow();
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

void CPlotWindow::ApplyExtrema(const std::array<float, 4>& slots) {
  // Typed and partner values come as xmin, ymin, xmax, ymax. A view needs finite limits (a
  // partner's NaN, or a double beyond a float's range, is none).
  for (float s : slots)
    if (!std::isfinite(s)) return;
  m_pPlot->PushView(VIEW_CARTESIAN, {slots[0], slots[2], slots[1], slots[3]});
  m_services.Invalidate();
}

void CPlotWindow::OnAspect(int lParam) {
  const std::optional<float> ratio = lParam == 1 ? Partner().Aspect() : AskAspect();
  if (ratio) ApplyAspect(*ratio);
}

std::optional<float> CPlotWindow::AskAspect() {
  char prompt[256];
  std::snprintf(prompt, sizeof prompt, "Current aspect ratio = %4.2f\nEnter desired ratio:",
                static_cast<double>(m_pPlot->CurrentAspect()));
  std::optional<std::string> answer = AskInput(m_services, prompt);
  if (!answer || answer->empty()) return std::nullopt;
  float values[PARSE_MAX_VALUES];
  if (ParseLine(*answer, values) < 1) return std::nullopt;
  return values[0];
}

void CPlotWindow::ApplyAspect(float ratio) {
  if (!(ratio >= 0.1f && ratio <= 10.0f)) {
    m_services.MessageBox("Illegal aspect ratio");
    return;
  }
  m_pPlot->SetAspect(ratio);
  m_services.Invalidate();
}

void CPlotWindow::OnCartesian() {
  m_pPlot->SwitchToCartesian();
  m_services.Invalidate();
}

void CPlotWindow::OnPolar() {
  m_pPlot->SwitchToPolar();
  m_services.Invalidate();
}

void CPlotWindow::OnPick() {
  if (m_pWorkspace->GetCount() == 0) {
    m_services.MessageBox("There are no datasets in the database.");
    return;
  }
  std::vector<std::string> names;
  m_pWorkspace->GetNames(names);
  CPickDataDialog pick(names);  // every dataset, not only the first 32
  if (m_services.RunDialog(pick) == IDCANCEL || pick.Selection() < 0) return;
  if (CDataset* d = m_pWorkspace->FindByName(names.at(pick.Selection()))) {
    m_pPlot->AddPlot(d);
    ResetView();
  }
}

void CPlotWindow::OnDrop() {
  m_pPlot->DropActivePlot();
  m_pPlot->FitHome();
  m_services.Invalidate();
}

void CPlotWindow::OnGrid(int lParam) {
  const std::optional<GridSettings> settings = lParam == 1 ? PartnerGrid() : AskGrid();
  if (settings) ApplyGrid(*settings);
}

std::optional<GridSettings> CPlotWindow::AskGrid() {
  CGridDialog dialog(m_pPlot->Grid().Settings());
  if (m_services.RunDialog(dialog) != IDOK) return std::nullopt;
  return dialog.Settings();
}

// The partner sends the tick counts; the lines stay as they are.
std::optional<GridSettings> CPlotWindow::PartnerGrid() const {
  const auto ticks = Partner().Ticks();
  if (!ticks) return std::nullopt;
  GridSettings settings = m_pPlot->Grid().Settings();
  settings.xTicks = ticks->first;
  settings.yTicks = ticks->second;
  return settings;
}

void CPlotWindow::OnTicks(int lParam) {
  const std::optional<std::string> text =
      AskParameters(lParam, "Ticks (equal or rounded):",
                    m_pPlot->GetTickStyle() == TickStyle::Rounded ? "rounded" : "equal");
  if (!text) return;
  const std::string answer = Keyword(*text);
  if (answer != "equal" && answer != "rounded") {
    m_services.MessageBox("Ticks takes equal (divisions of the view) or rounded (1, 2, 5 x 10^n)");
    return;
  }
  m_pPlot->SetTickStyle(answer == "rounded" ? TickStyle::Rounded : TickStyle::Equal);
  m_services.Invalidate();
}

void CPlotWindow::OnScale(int lParam) {
  const bool x = m_pPlot->LogX(), y = m_pPlot->LogY();
  const std::optional<std::string> text = AskParameters(
      lParam, "Log axes (none, x, y or xy):", x && y ? "xy" : x ? "x" : y ? "y" : "none");
  if (!text) return;
  const std::string answer = Keyword(*text);
  if (answer != "none" && answer != "x" && answer != "y" && answer != "xy") {
    m_services.MessageBox("Scale takes none, x, y or xy (the axes drawn logarithmically)");
    return;
  }
  m_pPlot->SetLogAxes(answer.find('x') != std::string::npos, answer.find('y') != std::string::npos);
  ResetView();
  const std::string note = LogAxesNote();
  m_services.SetPaneText(0, note.empty() ? "Linear axes" : note);
}

std::string CPlotWindow::LogAxesNote() const {
  const bool x = m_pPlot->LogX(), y = m_pPlot->LogY();
  if (!x && !y) return "";
  // Points with a value of 0 or less on a logarithmic axis leave gaps: said, with how many.
  long long hidden = 0;
  for (int i = 0; i < m_pPlot->List().Count(); ++i) {
    const CDataset* d = m_pPlot->List().At(i)->m_pDataset;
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

void CPlotWindow::OnTitles(int lParam) {
  const PlotTitles& now = m_pPlot->Titles();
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
  m_pPlot->SetTitles(titles);
  m_services.Invalidate();
}

void CPlotWindow::OnLegend(int lParam) {
  static const std::pair<const char*, LegendCorner> kCorners[] = {
      {"none", LegendCorner::None},
      {"top right", LegendCorner::TopRight},
      {"top left", LegendCorner::TopLeft},
      {"bottom right", LegendCorner::BottomRight},
      {"bottom left", LegendCorner::BottomLeft}};
  const char* now = "top right";
  for (const auto& [name, corner] : kCorners)
    if (corner == m_pPlot->Legend() && corner != LegendCorner::None) now = name;
  const std::optional<std::string> text = AskParameters(
      lParam, "Legend corner (top right, top left, bottom right, bottom left or none):", now);
  if (!text) return;
  for (const auto& [name, corner] : kCorners) {
    if (Keyword(*text) != name) continue;
    m_pPlot->SetLegend(corner);
    m_services.Invalidate();
    return;
  }
  m_services.MessageBox("Legend takes top right, top left, bottom right, bottom left or none");
}

void CPlotWindow::ApplyGrid(const GridSettings& settings) {
  m_pPlot->Grid().Apply(settings);
  m_services.Invalidate();
}

void CPlotWindow::OnColor(int lParam) {
  const Color current = m_pPlot->List().Active() ? m_pPlot->List().Active()->m_color : Color{0};
  const std::optional<Color> chosen =
      lParam == 1 ? Partner().Colour() : m_services.AskColor(current);
  if (chosen) ApplyColor(*chosen);
}

void CPlotWindow::ApplyColor(Color color) {
  if (color == 0) return;  // black changes nothing
  m_pPlot->SetActiveColor(color);
  m_services.Invalidate();
}

void CPlotWindow::OnSymbol(int symbol) {
  m_pPlot->SetActiveSymbol(symbol);
  m_services.Invalidate();
}

void CPlotWindow::OnSymbolToggle() {
  m_pPlot->ToggleActiveSymbol();
  m_services.Invalidate();
}

}  // namespace torven
