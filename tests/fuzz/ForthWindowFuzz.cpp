// Fuzz target: arbitrary text run as a script in a plot window, with the window's Forth words
// (datasets lent to the engine, new and dropped datasets, views, commands, answers,
// formulas). A watchdog stops runs that outlast their budget.
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>

#include "ForthWatchdog.h"

#include "app/PlotWindow.h"

using namespace torven;

namespace {

// A window system that shows nothing and answers nothing.
class QuietServices : public WindowServices {
 public:
  explicit QuietServices(Watchdog& watchdog) : m_watchdog(watchdog) {}
  void MessageBox(const std::string&) override {}
  void SetPaneText(int, const std::string&) override {}
  void Invalidate() override {}
  int RunDialog(DialogLogic&) override { return kDialogCancel; }
  std::optional<std::string> AskOpenFile(const std::string&) override { return std::nullopt; }
  std::optional<std::string> AskSaveFile(const std::string&) override { return std::nullopt; }
  std::optional<Color> AskColor(Color) override { return std::nullopt; }
  void DrawOnClient(const std::function<void(Surface&)>&) override {}
  void SetRubberBand(const std::optional<Rect>&) override {}
  Rect ClientRect() override { return Rect{0, 0, 640, 480}; }
  int ScreenWidth() override { return 1024; }
  std::unique_ptr<PrintJob> AskPrinter(const std::string&) override { return nullptr; }
  std::unique_ptr<MetafileRecorder> CreateMetafile(const Rect&) override { return nullptr; }
  ClipboardOutcome CopyClientBitmap() override { return {.refused = true}; }
  ClipboardOutcome CopyMetafile(const std::vector<std::uint8_t>&,
                                const std::function<void(Surface&)>&, const Rect&) override {
    return {.refused = true};
  }
  WriteResult ExportImage(PlotState&, const std::string& path, const ImageSize&, const std::string&) override {
    return WriteFailure("no images here: " + path);
  }
  std::ostream& ScriptOutput() override { return m_output; }
  void RunStoppable(const std::function<void()>& work, const std::function<void()>& stop,
                    const std::atomic<double>*) override {
    m_output.str("");
    m_watchdog.Arm(stop);
    work();
    m_watchdog.Disarm();
  }

 private:
  Watchdog& m_watchdog;
  std::ostringstream m_output;
};

bool WordAt(const std::string& source, std::size_t at, const std::string& word) {
  if (at + word.size() > source.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(source[at + i])) != word[i]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Watchdog* watchdog = new Watchdog;
  QuietServices services(*watchdog);
  // A fresh window for each input, so that findings reproduce; it never reaches a partner.
  PlotWindow window(services, {});
  window.SetExchangeOpener([](std::uint32_t) { return nullptr; });
  // One dataset to work on; then the words that would read or write this machine's files,
  // and Template (which makes as many points as it is told), are hidden behind harmless ones.
  window.RunForthText(
      "\" 0,10,1\" COUNT ANSWER 60 COMMAND\n"
      ": OPEN 2DROP ; : SAVE 2DROP ; : COMMAND DUP 60 = IF DROP ELSE COMMAND THEN ;");
  std::string source(reinterpret_cast<const char*>(data), size);
  // Files stay out of reach (INCLUDE), the hiding words stay (FORGET), and a new dataset
  // is never bigger than the fuzzer's memory allows.
  for (std::size_t at = 0; at < source.size(); ++at) {
    if (WordAt(source, at, "INCLUDE") || WordAt(source, at, "FORGET")) source[at] = 'X';
    if (WordAt(source, at, "NEW-DATASET")) {
      source.insert(at, "DROP 64 ");
      at += 8 + 11;
    }
  }
  window.RunForthText(source);
  return 0;
}
