// The headless batch mode: files, commands and expressions in order, then one output file.
#include "platform/BatchMode.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <thread>

#include "app/AnsweringServices.h"
#include "app/CommandTable.h"
#include "app/FileCommands.h"
#include "app/PlotWindow.h"
#include "io/DataExport.h"
#include "io/FileName.h"
#include "io/FigureRecipe.h"
#include "platform/PlotImage.h"
#include "platform/QtSurface.h"

namespace torven {

namespace {

// Window services without a window: boxes to standard error, status texts to standard
// output, questions answered from the queue (none left: Cancel).
class BatchServices : public WindowServices {
 public:
  BatchServices(std::deque<std::string> answers, int width, int height, int dpi)
      : m_answers(std::move(answers)), m_width(width), m_height(height), m_dpi(dpi) {}

  void MessageBox(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    m_boxShown = true;
  }
  // A report is output, not a fault: it goes to standard output.
  void ShowReport(const std::string& text) override { std::printf("%s\n", text.c_str()); }
  void SetPaneText(int pane, const std::string& text) override {
    if (pane == 0 && !m_quiet) std::printf("%s\n", text.c_str());
  }
  // While set, status texts are not printed (the window's start-up says nothing of the work).
  void SetQuiet(bool quiet) { m_quiet = quiet; }
  void Invalidate() override {}
  int RunDialog(DialogLogic& dialog) override {
    bool answered;
    return AnswerFromQueue(dialog, m_answers, &answered);
  }
  std::optional<std::string> AskOpenFile(const std::string&) override { return std::nullopt; }
  std::optional<Color> AskColor(Color) override { return std::nullopt; }
  // The save dialog takes the next answer as the path.
  std::optional<std::string> AskSaveFile(const std::string&) override {
    if (m_answers.empty()) return std::nullopt;
    std::string path = m_answers.front();
    m_answers.pop_front();
    return path;
  }
  void DrawOnClient(const std::function<void(Surface&)>&) override {}
  void SetRubberBand(const std::optional<Rect>&) override {}
  Rect ClientRect() override { return Rect{0, 0, m_width, m_height}; }
  int ScreenWidth() override { return m_width; }
  std::unique_ptr<PrintJob> AskPrinter(const std::string&) override { return nullptr; }
  std::unique_ptr<MetafileRecorder> CreateMetafile(const Rect& window) override {
    return NewScreenMetafile(window);
  }
  // No clipboard without a display.
  ClipboardOutcome CopyClientBitmap() override { return {.refused = true}; }
  ClipboardOutcome CopyMetafile(const std::vector<std::uint8_t>&,
                                const std::function<void(Surface&)>&, const Rect&) override {
    return {.refused = true};
  }
  WriteResult ExportImage(PlotState& plot, const std::string& path, const ImageSize& size,
                          const std::string& recipe) override {
    return RenderPlotToFile(plot, path, size.width > 0 ? size : ImageSize{m_width, m_height, m_dpi}, recipe);
  }
  std::optional<std::string> FigureRecipe(const std::string& path, const std::atomic<bool>* stop) override {
    return ReadFigureRecipe(path, stop);
  }
  std::ostream& ScriptOutput() override { return std::cout; }
  std::vector<std::string> FontFamilies() override { return InstalledFontFamilies(); }
  // Nothing stops a batch run but a signal, which ends the process. Work that tells its
  // progress and lasts more than a second shows it on standard error, when that is a terminal.
  void RunStoppable(const std::function<void()>& work, const std::function<void()>&,
                    const std::atomic<double>* progress) override {
    if (!progress || !isatty(STDERR_FILENO)) {
      work();
      return;
    }
    std::atomic<bool> done{false};
    std::thread reporter([&] {
      const auto start = std::chrono::steady_clock::now();
      bool shown = false;
      while (!done.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done.load() || std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
          continue;
        std::fprintf(stderr, "\rtorven: reading, %3d %%", static_cast<int>(progress->load() * 100));
        shown = true;
      }
      if (shown) std::fprintf(stderr, "\rtorven: reading, 100 %%\n");
    });
    work();
    done = true;
    reporter.join();
  }
  bool BoxShown() const { return m_boxShown; }
  void AnswerNext(std::string answer) { m_answers.push_front(std::move(answer)); }

 private:
  std::deque<std::string> m_answers;
  int m_width, m_height, m_dpi;
  bool m_boxShown = false;
  bool m_quiet = false;
};

bool IsMetafilePath(const std::string& path) { return UpperExtension(path) == "WMF"; }

// "WIDTHxHEIGHT", two whole numbers from 1 to 20000 and nothing else.
bool ParseSize(const std::string& text, int& width, int& height) {
  const char* end = text.data() + text.size();
  auto [afterWidth, e1] = std::from_chars(text.data(), end, width);
  if (e1 != std::errc() || afterWidth == end || *afterWidth != 'x') return false;
  auto [afterHeight, e2] = std::from_chars(afterWidth + 1, end, height);
  return e2 == std::errc() && afterHeight == end && width >= 1 && height >= 1 && width <= 20000 &&
         height <= 20000;
}

}  // namespace

bool IsBatchMode(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments)
    if (a == "--export" || a.rfind("--export=", 0) == 0) return true;
  return false;
}

int RunBatch(const std::vector<std::string>& arguments) {
  std::string out;
  int width = 800, height = 600, dpi = 96;
  std::deque<std::string> answers;
  struct Step {
    enum { File, Expression, Command } kind;
    std::string text;
  };
  std::vector<Step> steps;
  std::string missing;  // an option found without its value
  auto value = [&](std::size_t& i, const std::string& option) -> std::optional<std::string> {
    const std::string& a = arguments[i];
    if (a.rfind(option + "=", 0) == 0) return a.substr(option.size() + 1);
    if (a == option && i + 1 < arguments.size()) return arguments[++i];
    if (a == option) missing = option;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    std::optional<std::string> v;
    if ((v = value(i, "--export"))) {
      out = *v;
    } else if ((v = value(i, "--size"))) {
      if (!ParseSize(*v, width, height)) {
        std::fprintf(stderr,
                     "torven: --size takes WIDTHxHEIGHT in pixels, each from 1 to 20000, e.g. "
                     "800x600\n");
        return 2;
      }
    } else if ((v = value(i, "--dpi"))) {
      char extra;
      if (std::sscanf(v->c_str(), "%d%c", &dpi, &extra) != 1 || dpi < 24 || dpi > 2400) {
        std::fprintf(stderr, "torven: --dpi takes a resolution from 24 to 2400, e.g. 300\n");
        return 2;
      }
    } else if ((v = value(i, "--answer"))) {
      answers.push_back(*v);
    } else if ((v = value(i, "--expr"))) {
      steps.push_back({Step::Expression, *v});
    } else if ((v = value(i, "--cmd"))) {
      steps.push_back({Step::Command, *v});
    } else if (!missing.empty()) {
      std::fprintf(stderr, "torven: %s needs a value\n", missing.c_str());
      return 2;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "torven: unknown option %s\n", a.c_str());
      return 2;
    } else {
      steps.push_back({Step::File, a});
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "torven: --export needs an output file\n");
    return 2;
  }


  BatchServices services(std::move(answers), width, height, dpi);
  services.SetQuiet(true);
  PlotWindow window(services, {});
  services.SetQuiet(false);
  bool failed = false;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::File:
        for (const std::string& name : SplitCommandLine({step.text})) window.OpenFile(name);
        break;
      case Step::Expression:
        services.AnswerNext(step.text);  // the expression's own question takes it
        window.OnCommand(ID_MATH_EXPRESSION);
        break;
      case Step::Command: {
        int id = std::atoi(step.text.c_str());
        if (!window.HasHandler(id)) {
          std::fprintf(stderr, "torven: command %s is not available\n", step.text.c_str());
          failed = true;
          break;
        }
        window.OnCommand(id);
        break;
      }
    }
  }

  WriteResult result;
  if (UpperExtension(out) == "TVS") {
    // Every dataset, the plot and its views, as File > Save Session writes them.
    if (!window.SaveSessionFile(out).Ok()) result.code = WriteCode::Failed;
  } else if (UpperExtension(out) == "TVW") {
    // Every dataset and the plot, as File > Save Workspace writes them (failures are boxes).
    if (!window.SaveWorkspaceFile(out).Ok()) result.code = WriteCode::Failed;
  } else if (IsImagePath(out)) {
    result = RenderPlotToFile(window.Plot(), out, {width, height, dpi}, window.RecipeText());
  } else if (IsMetafilePath(out)) {
    // Through the window's own metafile writer: its failures are boxes on standard error.
    if (!window.WriteMetafile(out).Ok()) result.code = WriteCode::Failed;
  } else {
    const Dataset* d = window.Plot().ActiveDataset();
    result = WriteDataFile(window.GetWorkspace().GetSaveOptions(), d, 0,
                           d ? d->GetPointCount() - 1 : 0, out);
    if (result.code == WriteCode::NothingToWrite)
      result = WriteFailure("No active dataset to write to " + out);
  }
  // Failures of the workspace and metafile writers were told as boxes already.
  if (!result.Ok() && !result.message.empty())
    std::fprintf(stderr, "torven: %s\n", result.message.c_str());
  return !result.Ok() || failed || services.BoxShown() ? 1 : 0;
}

}  // namespace torven
