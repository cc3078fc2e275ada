// What the plot window needs of the windowing platform: message boxes, status panes,
// repainting, modal dialogs, file and colour dialogs, the rubber band, printing, the
// clipboard, metafiles and images, and a stream for script output.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Dialog.h"
#include "io/WriteResult.h"
#include "plot/PlotState.h"
#include "plot/Surface.h"

namespace torven {

// A print job on the printer chosen in the print dialog. Each step reports whether it worked.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  // The surface that draws on the printer; null when the printer cannot be drawn on.
  virtual Surface* PrinterSurface() = 0;
  // The printable page in printer pixels.
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  virtual bool StartDoc() = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDoc() = 0;
};

// A metafile recorded in memory; its text metrics are those of the screen.
class MetafileRecorder {
 public:
  virtual ~MetafileRecorder() = default;
  virtual Surface& Drawing() = 0;
  // Ends the recording: the metafile's bytes (no placeable header).
  virtual std::vector<std::uint8_t> Finish() = 0;
  // The metafile's units in a pixel of the layout.
  virtual int UnitsPerPixel() const { return 1; }
};

// How a copy to the clipboard went.
struct ClipboardOutcome {
  bool inUse = false;        // another program holds the clipboard: nothing was done
  bool captureFailed = false;  // the screen could not be read; the picture was still handed over
  bool refused = false;      // the clipboard did not take the data
};

// An image's size in pixels and its resolution (fonts, lines and margins scale by dpi / 96).
// A width of 0 stands for the window's own size.
struct ImageSize {
  int width = 0;
  int height = 0;
  int dpi = 96;
};

class WindowServices {
 public:
  virtual ~WindowServices() = default;
  // A message box with an OK button and the program's name as caption.
  virtual void MessageBox(const std::string& text) = 0;
  // A result to read (a fit's parameters), no fault: a box in the window.
  virtual void ShowReport(const std::string& text) { MessageBox(text); }
  virtual void SetPaneText(int pane, const std::string& text) = 0;
  // Repaints the whole client area.
  virtual void Invalidate() = 0;
  // Repaints it at once, even while stoppable work runs (called from the window's thread
  // while that work waits for it).
  virtual void RepaintNow() { Invalidate(); }
  // Runs the dialog modally; its end code (kDialogOk, kDialogCancel or a button's id).
  virtual int RunDialog(DialogLogic& dialog) = 0;
  // The open-file dialog with a filter list ("Name|*.ext|…|"); the chosen file's name
  // without its folder, the chosen folder having become the current directory; nothing
  // on Cancel.
  virtual std::optional<std::string> AskOpenFile(const std::string& filters) = 0;
  // The save-file dialog (the overwrite question included) with a filter list: the full
  // path chosen, the chosen folder having become the current directory; nothing on Cancel.
  virtual std::optional<std::string> AskSaveFile(const std::string& filters) = 0;
  // The colour dialog, starting at initial: the chosen colour, or nothing on Cancel.
  virtual std::optional<Color> AskColor(Color initial) = 0;
  // Draws on the client area as it is now, without repainting the rest.
  virtual void DrawOnClient(const std::function<void(Surface&)>& draw) = 0;
  // The rubber band of a zoom drag, drawn in focus-rectangle style over the plot; nothing
  // (at the end of the drag) removes it.
  virtual void SetRubberBand(const std::optional<Rect>& rect) = 0;
  // The client area's size in pixels.
  virtual Rect ClientRect() = 0;
  // The screen's width in pixels.
  virtual int ScreenWidth() = 0;
  // The print dialog: a job named jobName on the chosen printer, or nothing when the
  // dialog did not end with OK.
  virtual std::unique_ptr<PrintJob> AskPrinter(const std::string& jobName) = 0;
  // A new metafile in memory for a picture of window, or nothing when none can be made.
  virtual std::unique_ptr<MetafileRecorder> CreateMetafile(const Rect& window) = 0;
  // The client area as it is on the screen (status bar included) as a bitmap on the
  // clipboard.
  virtual ClipboardOutcome CopyClientBitmap() = 0;
  // The metafile file's bytes on the clipboard, and the same drawing (draw on a surface of
  // box's size) as SVG.
  virtual ClipboardOutcome CopyMetafile(const std::vector<std::uint8_t>& metafile,
                                        const std::function<void(Surface&)>& draw,
                                        const Rect& box) = 0;
  // The clipboard's text (nothing when it holds none), and text put there.
  virtual std::optional<std::string> ClipboardText() { return std::nullopt; }
  virtual ClipboardOutcome CopyText(const std::string&) { return {.refused = true}; }
  // The plot, as the client area shows it without selectors, as an image file (.png, .svg,
  // .pdf or another image kind) of size.
  // The recipe goes into the file with the picture.
  virtual WriteResult ExportImage(PlotState& plot, const std::string& path, const ImageSize& size,
                                  const std::string& recipe) = 0;
  // The recipe a picture file carries (PNG, SVG, PDF); nothing when it has none, or when *stop
  // was set while the file was searched. Called beside the window.
  virtual std::optional<std::string> FigureRecipe(const std::string&, const std::atomic<bool>* = nullptr) {
    return std::nullopt;
  }
  // Whether text data files that ask for a closer look (three or more columns, a names row,
  // decimal commas) are shown in the import dialog; otherwise the typed column question asks.
  virtual bool OffersImportDialog() const { return false; }
  // The font families installed here (sans faces first), for the style question to offer
  // and check; empty when the platform cannot tell, and then any face is taken.
  virtual std::vector<std::string> FontFamilies() { return {}; }
  // Where Forth scripts write.
  virtual std::ostream& ScriptOutput() = 0;
  // Runs work that may take long (a script, an expression over many points, reading a file)
  // so that the window stays painted and the user can stop it: Esc, closing the window or a
  // quit signal call stop (from the window's thread; work sees it through its own flag). No
  // other command runs meanwhile. progress, when given, tells how far the work has come
  // (0 … 1), for a progress bar.
  virtual void RunStoppable(const std::function<void()>& work, const std::function<void()>& stop,
                            const std::atomic<double>* progress = nullptr) = 0;
  // Runs work on the window's own thread and returns when it is done: what a script's words
  // do to the workspace and the plot, from the thread the script runs on.
  virtual void RunOnWindowThread(const std::function<void()>& work) { work(); }
  // Runs work on the window's own thread soon, without waiting for it: callable from any
  // thread (a view made by a database's server). Nothing where no window runs.
  virtual void Post(std::function<void()>) {}
  // Calls the window's OnFollowTimer every seconds (View > Follow); 0 stops. Nothing where no
  // window runs.
  virtual void SetFollowTimer(double) {}
  // The window's title ("sine.dat — Torven").
  virtual void SetTitle(const std::string&) {}
  // What the pointer rests on (a dataset's selector): its tip; empty for none.
  virtual void SetToolTip(const std::string&) {}
  // A file was opened (read, or run as a script): for the recent-files list.
  virtual void NoteOpenedFile(const std::string&) {}
  // Whether closing or File New asks before datasets that were never saved go (a window a
  // user works in does; batch runs never ask).
  virtual bool AsksBeforeDiscarding() const { return false; }
};

// Asks prompt in the Input dialog, the box holding initial at first: the answer, or nothing
// on Cancel.
std::optional<std::string> AskInput(WindowServices& services, const std::string& prompt,
                                    const std::string& initial = "");

}  // namespace torven
