// The plot window's logic: workspace, plot state and exchange state, the command dispatch,
// painting, the mouse readout, File New, opening data, workspace and Forth files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AnsweringServices.h"
#include "app/ForthWindowWords.h"
#include "analysis/AnalysisResult.h"
#include "app/PartnerParameters.h"
#include "app/UndoHistory.h"
#include "app/WindowServices.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"
#include "data/Workspace.h"
#include "io/ExchangeBlock.h"
#include "io/Hdf5Import.h"
#include "plot/PlotState.h"
#include "plot/ViewNavigation.h"

namespace torven {

// The filter list of the open-file dialog: label, then patterns (names are case-sensitive
// here, so both cases are listed); "All files" takes names without a period too.
constexpr const char* OPEN_FILTERS =
    "Data files|*.dat *.csv *.tsv *.txt *.DAT *.CSV *.TSV *.TXT|"
    "Workspace files|*.tvw *.TVW|Forth files|*.4th *.4TH|"
    "HDF5 files|*.h5 *.hdf5 *.H5 *.HDF5|All files|*|";
// The filter list of the save-file dialog (string 121), then the image formats.
constexpr const char* SAVE_FILTERS =
    "Dataset (.DAT)|*.dat|Workspace (.TVW)|*.tvw|Metafile (.WMF)|*.wmf|"
    "PNG image (.PNG)|*.png|SVG drawing (.SVG)|*.svg|PDF document (.PDF)|*.pdf|";

// The filter list of File > Export: the image kinds, then the metafile.
constexpr const char* EXPORT_FILTERS =
    "PNG image (.PNG)|*.png|SVG drawing (.SVG)|*.svg|PDF document (.PDF)|*.pdf|"
    "JPEG image (.JPG)|*.jpg|BMP image (.BMP)|*.bmp|TIFF image (.TIFF)|*.tiff|"
    "WebP image (.WEBP)|*.webp|Metafile (.WMF)|*.wmf|";

// A keyword answer: trimmed, in lower case.
std::string Keyword(const std::string& text);

// The Expression dialog's question, with one line of what a formula may hold.
constexpr const char* EXPRESSION_PROMPT =
    "Enter the math expression:\n"
    "Y=2*X^2-1, Y=sin(X)*exp(-X/10), X=Y*Y; functions: sin cos tan asin acos atan exp ln log "
    "sqrt abs, pi";

class PlotWindow {
 public:
  // Starts the Forth engine, runs File New, then opens the files named by arguments (the
  // command line after the program's name).
  PlotWindow(WindowServices& services, std::vector<std::string> arguments);
  ~PlotWindow();
  PlotWindow(const PlotWindow&) = delete;
  PlotWindow& operator=(const PlotWindow&) = delete;

  // A menu command, key or partner command: lParam 1 marks the partner's.
  void OnCommand(int id, int lParam = 0);
  // A command from a partner program: as OnCommand, but what it would say in a message box
  // goes to the status bar.
  void OnPartnerCommand(int id, int lParam);
  // Whether the command has a handler; one without is shown disabled and cannot run.
  bool HasHandler(int id) const;
  // Paints everything from the current state; nothing when the update area is empty.
  void OnPaint(Surface& surface, const Rect& client, bool updateEmpty = false);
  // The readout; during a zoom drag also the rubber band.
  void OnMouseMove(int x, int y);
  // A click on a selector makes its item active; elsewhere a zoom drag starts, which the
  // button's release ends. Until then every command and key is dropped.
  void OnLButtonDown(int x, int y);
  void OnLButtonUp();
  void OnRButtonDown(int x, int y);
  bool Dragging() const { return m_dragging; }
  // Wheel, pan and arrow-key navigation. A gesture (a burst of wheel steps or arrow keys, or
  // one pan drag) adds one view to the history and then moves that view; EndGesture (the
  // platform's pause after a burst), a command, a click or the end of the drag ends it.
  void OnWheel(int x, int y, double notches, ZoomAxes axes);
  void OnPanStart(int x, int y);
  void OnPanEnd();
  bool Panning() const { return m_panning; }
  // dx, dy −1, 0 or 1: the view moves a tenth of its width or height (1: right, up).
  void OnArrowKey(int dx, int dy);
  void EndGesture() { m_gesture = false; }
  void OnHome();

  // File New; from the menu or a key (lParam 0, no script running) it asks first when
  // datasets were never saved and the services ask before discarding.
  void OnFileNew(int lParam = 0);
  // Whether a dataset was made or changed here and never saved.
  bool HasUnsavedData() const;
  // Before unsaved datasets go (closing, File New): Save (a workspace file), Discard or
  // Cancel. true when they may go.
  bool ConfirmDiscard();
  // The window's title: the active dataset's file (or name), then the program's.
  std::string Title() const;
  void OnAbout();
  void OnExpression(int lParam = 0);
  void OnRedraw();
  void OnBack();
  void OnForward();
  void OnUndoZoom();
  void OnExtrema(int lParam = 0);
  void OnAspect(int lParam = 0);
  void OnCartesian();
  void OnPolar();
  void OnPick();
  void OnDrop();
  void OnGrid(int lParam = 0);
  // Plot > Ticks (equal divisions or round values), Titles (plot, x and y, typed as
  // "title; x; y"), Legend (a corner or none): kept for every view, asked in the Input
  // dialog (or the partner's block, or batch answers).
  void OnTicks(int lParam = 0);
  // Plot > Scale: logarithmic x, y, both or neither ("none", "x", "y", "xy"), then all data.
  void OnScale(int lParam = 0);
  void OnTitles(int lParam = 0);
  void OnLegend(int lParam = 0);
  void OnColor(int lParam = 0);
  void OnSymbol(int symbol);
  void OnSymbolToggle();
  void OnDataHeader();
  void OnDataDelete();
  void OnDataDuplicate();
  void OnTemplate();
  void OnArithmetic(int id);
  // The Math and Data menus' operations (derivative, area, bins, sort, swap, smoothing, FFT,
  // complex parts, join, prune): each makes a new dataset, plots it and makes it active,
  // except Sort, Swap x,y and Conjugate, which change the active dataset in place.
  void OnDeriv();
  void OnArea();
  void OnBin(int lParam = 0);
  void OnSort();
  void OnSwapXY();
  void OnSmooth(int lParam = 0);
  void OnFft(int id);
  void OnComplex(int id);
  void OnJoin();
  void OnPrune(int lParam = 0);
  // Edit > Undo and Redo: every command that changes, adds or removes datasets is recorded.
  void OnUndo();
  void OnRedo();
  const UndoHistory& History() const { return m_history; }
  // The bytes the undo steps may keep (a quarter of this machine's memory unless set).
  void SetUndoBudget(std::size_t bytes, std::size_t diskBytes = 0) {
    m_history = UndoHistory(bytes, diskBytes);
  }
  // Datasets of at least this many bytes keep their undo content in a temporary file.
  void SetUndoSpillBytes(std::size_t bytes) { m_undoSpillBytes = bytes; }
  // Edit > Paste: numbers on the clipboard as text, read as a data file is; Edit > Copy Data:
  // the active dataset there as tab-separated text.
  void OnPaste();
  void OnCopyData();
  // The last fit's report on the clipboard as text.
  void OnCopyFitReport();
  // Math > Fit: the fitted curve as a new dataset, its report in a box and its header.
  void OnFit(int id, int lParam = 0);
  void OnFileSave();
  // File > Save Workspace: every dataset and the plot in a workspace file (.tvw); 1 when
  // written.
  void OnSaveWorkspace();
  int SaveWorkspaceFile(const std::string& path);
  // File > Export: the plot as an image of a size and resolution asked in the Export dialog
  // (the last one chosen is offered again), or as a metafile.
  void OnExport();
  const ImageSize& ExportSize() const { return m_exportSize; }
  void SetExportSize(const ImageSize& size) { m_exportSize = size; }
  // 1 when a file was written.
  int SaveDataFile(const std::string& path);
  void OnSaveOptions();
  void OnFilePrint();
  void OnCopyBitmap();
  void OnCopyMetafile();
  // 0 when the metafile cannot be made, else 1 (also after a file that cannot be written).
  int WriteMetafile(const std::string& path);
  void OnExchangeAttach(int lParam);
  void OnExchangeReceive();
  void OnExchangeSend();
  void OnFileOpen(int lParam = 0);
  void OpenFile(std::string name);
  // Opens the files named by arguments (each split at commas, tabs and line feeds) in order.
  void OpenCommandLineFiles(const std::vector<std::string>& arguments);
  std::vector<int> ChooseColumns(int nColumns);
  std::optional<Hdf5Choice> ChooseArray(const std::vector<Hdf5Array>& arrays);
  // Runs a Forth file, or text typed in the Forth console (named "input" in messages, its
  // lines counted from the first typed; a definition left open goes on with the next): a
  // failure says its code, word and line (a file's in a box, typed text's below its
  // output); a stopped run says "Stopped.".
  int RunForthFile(const std::string& path);
  int RunForthText(const std::string& text);
  // Whether a Forth script is running (its commands then take their answers from it).
  bool ScriptRunning() const { return m_scriptDepth > 0; }
  void ResetView();
  // Takes the dataset out of the plot and the workspace.
  void DropDataset(Dataset* dataset);

  Workspace& GetWorkspace() { return *m_workspace; }
  const Workspace& GetWorkspace() const { return *m_workspace; }
  PlotState& Plot() { return *m_plot; }
  const PlotState& Plot() const { return *m_plot; }

  // The partner's exchange: whether both halves of command 150 have arrived, the key they
  // form, and whether it names an attached block.
  bool ExchangeReady() const { return m_exchangeReady != 0; }
  std::uint32_t ExchangeKey() const { return m_exchangeKey; }
  bool ExchangeAttached() const { return m_exchangeBlock != nullptr; }
  // How a key becomes a block (by default the shared memory object of that key).
  using ExchangeOpener = std::function<std::unique_ptr<ExchangeBlock>(std::uint32_t key)>;
  void SetExchangeOpener(ExchangeOpener open) { m_openExchangeBlock = std::move(open); }
  // Where partners connect, for the About box.
  void SetExchangeSocket(std::string path) { m_exchangeSocket = std::move(path); }

 private:
  friend class ForthWindowWords;

  // Runs a command, recording what it does to the workspace when it is one that changes
  // datasets (and no other is being recorded).
  void RunRecorded(int id, const std::function<void()>& command);
  // A dataset taken out of the workspace: kept by the step being recorded, or until a running
  // script ends, else freed.
  void Discard(std::unique_ptr<Dataset> dataset);
  // False, with a message and nothing changed, when a step's points cannot be exchanged.
  bool ApplyStep(UndoStep& step, bool undo);
  void StepHistory(bool undo);
  // Sort, Swap x,y, Conjugate: an operation on the active dataset in place, run as RunOperation
  // runs its work.
  void RunInPlace(const std::string& operation,
                  const std::function<AnalysisCode(Dataset&, const WorkControl&)>& change,
                  const std::string& done, bool resetView);
  // Runs an operation's work beside the window, which shows its progress; Esc or Cancel stop
  // it through the control it is given. False when the work ran out of memory: then it has
  // said so ("<operation>: not enough memory …"), and its caller must use nothing it made.
  [[nodiscard]] bool RunOperation(const std::string& operation,
                                  const std::function<void(const WorkControl&)>& work);

  // Runs a script (a file or typed text) as the window's stoppable work; the lent datasets
  // come back and what the script removed goes after it. A failure is a box, or for text
  // typed in the console a line of its output and the status text.
  int RunScript(bool inConsole, const std::function<ForthFileResult()>& run);
  void OpenNamedFile(const std::string& name);
  void OpenWorkspaceFile(const std::string& path);
  // Reads a text data file as File Open does; messages name it shownName, the datasets are
  // named after datasetName.
  void ImportTextFile(const std::string& path, const std::string& shownName,
                      const std::string& datasetName);
  // Shows what reading a file came to (a box, or the status text) and plots what it made.
  void ShowImport(const ImportResult& r, const std::string& name);
  // n bytes at offset of the exchange block, when it is attached and holds them.
  bool ReadBlock(std::size_t offset, void* out, std::size_t n) const;
  // The partner's parameters in the exchange block (none while it is not attached).
  PartnerParameters Partner() const;

  // Each command that takes parameters: asking for them (dialog), then applying them, which
  // the partner's variant (lParam 1) does with the block's values.
  std::optional<std::array<float, 4>> AskExtrema();
  void ApplyExtrema(const std::array<float, 4>& slots);
  std::optional<float> AskAspect();
  void ApplyAspect(float ratio);
  void ApplyColor(Color color);
  std::optional<GridSettings> AskGrid();
  std::optional<GridSettings> PartnerGrid() const;
  void ApplyGrid(const GridSettings& settings);
  void ApplyExpressionText(const std::string& text);
  // An operation's parameter text: the partner's (lParam 1) from the block, else asked in the
  // Input dialog with the default filled in; nothing on Cancel.
  std::optional<std::string> AskParameters(int lParam, const std::string& prompt,
                                           const std::string& initial);
  // Says why an operation made or changed nothing: a stop in the status text, any other
  // failure in a box.
  void ShowFailure(const std::string& operation, AnalysisCode code);
  // Plots what an operation made and says so ("Deriv of SINE: 64 points", with the points
  // skipped for missing values), or shows why nothing was made (ShowFailure); true when
  // something was. more is added to the status text.
  bool ShowMade(const std::string& operation, AnalysisResult result, int symbol = -1,
                const std::string& more = "");

  // A gesture's step: the first adds a view of the current kind, the next ones move it.
  // The readout of the pointer at x, y; FollowPointer shows it again where the pointer last
  // was, after the view moved under it.
  void ShowReadout(int x, int y);
  void FollowPointer();
  // With a logarithmic axis: which, and how many plotted points it cannot draw; else empty.
  std::string LogAxesNote() const;
  void GestureView(const std::optional<std::array<float, 4>>& window);
  // The selector circles drawn again over the picture, nothing else.
  void PaintSelectors();
  // The rubber-band rectangle from the anchor to the last mouse position.
  Rect RubberBand() const;
  // Runs work through the services' RunStoppable, stoppable through the engine's interrupt.
  void RunStoppable(const std::function<void()>& work,
                    const std::atomic<double>* progress = nullptr);

  // Every handler asks its questions through m_services, which answers them from a running
  // script's queue while one runs.
  AnsweringServices m_answering;
  WindowServices& m_services;
  // The plot refers to the workspace's datasets: it is declared after it, so it goes first.
  std::unique_ptr<Workspace> m_workspace;
  std::unique_ptr<PlotState> m_plot;
  std::uint32_t m_exchangeKey = 0;
  std::unique_ptr<ExchangeBlock> m_exchangeBlock;
  int m_exchangeReady = 0;
  ExchangeOpener m_openExchangeBlock = OpenSharedBlock;
  std::string m_exchangeSocket;
  std::unique_ptr<ForthEngine> m_forth;  // this window's Forth system
  ForthWindowWords m_forthWords{*this};
  int m_scriptDepth = 0;
  std::uint32_t m_inputLines = 0;  // lines run from the console, for the messages' line numbers
  UndoHistory m_history;
  std::size_t m_undoSpillBytes = std::size_t(64) << 20;
  UndoStep* m_recording = nullptr;  // the step being recorded
  // What a running script removed: kept until it ends, since the engine may hold its points.
  std::vector<std::unique_ptr<Dataset>> m_retiredDatasets;
  bool m_dragging = false;
  Point m_anchor;
  bool m_gesture = false;  // a wheel, pan or arrow gesture has added the current view
  bool m_panning = false;
  Point m_panLast;
  bool m_pointerSeen = false;  // the pointer has been over the plot: the readout follows it
  std::vector<std::string> m_arguments;
  std::string m_openingName;  // the file being opened, for its dialogs
  ImageSize m_exportSize;     // the Export dialog's last size (width 0: none yet)
  std::string m_fitReport;    // the last fit's report (empty: no fit yet)
  int m_askedSkip = 0;        // "skip N" in the columns typed for the file being read
};

// The names in command-line arguments: each argument is one name, split further only at
// commas, tabs and line feeds; empty pieces are dropped.
std::vector<std::string> SplitCommandLine(const std::vector<std::string>& arguments);

}  // namespace torven
