// The words a Forth script uses to reach the plot window: datasets, the plot, commands and
// files. They run on the window's thread; datasets are lent to the engine for the run.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include "forth/ForthVm.h"

namespace torven {

class CDataset;
class CPlotWindow;

struct ForthWindowWord {
  const char* name;
  bool parsesName;
  const char* effect;  // the stack effect, as the README lists it
};

// The words in the order of their numbers.
const std::vector<ForthWindowWord>& ForthWindowWordList();

class ForthWindowWords : public ForthHost {
 public:
  explicit ForthWindowWords(CPlotWindow& window) : m_window(window) {}
  // Adds the words to the engine's dictionary.
  void Bind(ForthEngine& engine);
  int Perform(ForthEngine& engine, int index, std::ostream& out) override;
  // After the outermost run: the lent datasets are taken back from the engine (and learn
  // their order again).
  void EndRun(ForthEngine& engine);

 private:
  int PerformHere(ForthEngine& engine, int index);
  // Dataset number n (from 1, in the workspace's order), or null.
  CDataset* DatasetAt(std::int32_t n) const;
  std::int32_t NumberOf(const CDataset* dataset) const;

  CPlotWindow& m_window;
  std::map<CDataset*, std::uint32_t> m_lent;  // address of each dataset lent this run
};

}  // namespace torven
