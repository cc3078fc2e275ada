// The window's Forth system: running a Forth file or text typed in the console as the window's
// one script at a time, the window's words bound, the datasets it removed kept until it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AnsweringServices.h"
#include "app/ForthWindowWords.h"
#include "data/CancelToken.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"

namespace torven {

class Dataset;
class PlotWindow;

class ScriptHost {
 public:
  ScriptHost(PlotWindow& window, AnsweringServices& answering, CancelToken& cancel);
  ForthEngine& Engine() { return *m_engine; }
  // Whether a script is running (its commands then take their answers from it).
  bool Running() const { return m_depth > 0; }
  // A failure says its code, word and line (a file's in a box, typed text's below its output,
  // named "input", its lines counted from the first typed; a definition left open goes on with
  // the next); a stopped run says "Stopped.". The code of the failure, or 0.
  int RunFile(const std::string& path);
  int RunText(const std::string& text);
  // A recipe as a file of that name is run: a failure in a box, naming its line.
  int RunRecipe(const std::string& recipe, const std::string& name);
  // What a running script removed: kept until it ends, since the engine may hold its points.
  void Retire(std::unique_ptr<Dataset> dataset) { m_retired.push_back(std::move(dataset)); }

 private:
  int Run(bool inConsole, const std::function<ForthFileResult()>& run);

  AnsweringServices& m_answering;
  CancelToken& m_cancel;
  std::unique_ptr<ForthEngine> m_engine;
  ForthWindowWords m_words;
  int m_depth = 0;
  std::uint32_t m_inputLines = 0;  // lines run from the console, for the messages' line numbers
  std::vector<std::unique_ptr<Dataset>> m_retired;
};

}  // namespace torven
