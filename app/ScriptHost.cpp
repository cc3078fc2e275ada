// The window's Forth system.
#include "app/ScriptHost.h"

#include <algorithm>

#include "data/Dataset.h"

namespace torven {

ScriptHost::ScriptHost(PlotWindow& window, AnsweringServices& answering, CancelToken& cancel)
    : m_answering(answering),
      m_cancel(cancel),
      m_engine(std::make_unique<ForthEngine>()),
      m_words(window, answering) {
  m_words.Bind(*m_engine);
}

int ScriptHost::RunFile(const std::string& path) {
  return Run(/*inConsole=*/false, [&] {
    return torven::RunForthFile(*m_engine, path, m_answering.ScriptOutput());
  });
}

int ScriptHost::RunText(const std::string& text) {
  const std::uint32_t first = m_inputLines + 1;
  m_inputLines += 1 + static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  // A console tells its failures where the typing is, as a terminal does.
  return Run(/*inConsole=*/true, [&] {
    ForthFileResult r = RunForthSource(*m_engine, text, m_answering.ScriptOutput(), "input", first);
    // A definition typed over several lines goes on with the next one.
    if (r.compileCode == FORTH_COMPILE_UNFINISHED) r = ForthFileResult();
    return r;
  });
}

int ScriptHost::RunRecipe(const std::string& recipe, const std::string& name) {
  return Run(/*inConsole=*/false, [&] {
    return RunForthSource(*m_engine, recipe, m_answering.ScriptOutput(), name, 1);
  });
}

int ScriptHost::Run(bool inConsole, const std::function<ForthFileResult()>& run) {
  if (Running()) {
    // One script at a time: the engine's compiler belongs to the one running.
    m_answering.Refuse();
    return FORTH_REFUSED;
  }
  ForthFileResult r;
  ++m_depth;
  m_engine->ClearInterrupt();
  m_cancel.Reset();
  // A stop reaches the script's code and whatever operation it runs.
  m_answering.RunScript([&] { r = run(); }, [this] {
    m_engine->Interrupt();
    m_cancel.Cancel();
  });
  --m_depth;
  m_words.EndRun(*m_engine);
  m_retired.clear();
  if (r.Stopped()) {
    m_answering.SetPaneText(0, r.message);
  } else if (!r.message.empty() && inConsole) {
    m_answering.ScriptOutput() << "\n" << r.message << "\n";
    m_answering.SetPaneText(0, r.message);
  } else if (!r.message.empty()) {
    m_answering.MessageBox(r.message);
  }
  return r.compileCode != 0 ? r.compileCode : r.vmCode;
}

}  // namespace torven
