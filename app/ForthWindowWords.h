// The words a Forth script uses to reach the plot window: datasets, the plot, commands and
// files. They run on the window's thread; datasets are lent to the engine for the run.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include "forth/ForthVm.h"

namespace torven {

class Dataset;
class AnsweringServices;
class PlotWindow;

// Every word, once: X(enumerator, name, takes a name, stack effect as the README lists it).
// The words' numbers, their names for the dictionary and the README check come from it.
#define TORVEN_FORTH_WINDOW_WORDS(X)                                      \
  X(Count, "#DATASETS", false, "( -- n )")                                \
  X(Active, "ACTIVE", false, "( -- n )")                                  \
  X(Second, "SECOND", false, "( -- n )")                                  \
  X(Select, "SELECT", false, "( n -- )")                                  \
  X(Dataset, "DATASET", false, "( n -- addr k npoints )")                 \
  X(NewDataset, "NEW-DATASET", true, "( npoints \"name\" -- n )")         \
  X(DropDataset, "DROP-DATASET", false, "( n -- )")                       \
  X(Name, "NAME", false, "( n -- addr u )")                               \
  X(Extrema, "EXTREMA!", false, "( n -- )")                               \
  X(Plot, "PLOT", false, "( n -- )")                                      \
  X(Redraw, "REDRAW", false, "( -- )")                                    \
  X(View, "VIEW!", false, "( F: xmin ymin xmax ymax -- )")                \
  X(Command, "COMMAND", false, "( id -- )")                               \
  X(Answer, "ANSWER", false, "( addr u -- )")                             \
  X(Expr, "EXPR", false, "( addr u -- code )")                            \
  X(Open, "OPEN", false, "( addr u -- )")                                 \
  X(OpenAs, "OPEN-AS", false, "( addr u addr2 u2 -- )")                   \
  X(Save, "SAVE", false, "( addr u -- )")

struct ForthWindowWord {
  const char* name;
  bool parsesName;
  const char* effect;  // the stack effect, as the README lists it
};

// The words in the order of their numbers.
const std::vector<ForthWindowWord>& ForthWindowWordList();

// What the window's words return besides the engine's own codes.
enum ForthWindowCode {
  FORTH_NO_DATASET = FORTH_HOST_CODE_FIRST,  // a dataset number that names no dataset
  FORTH_REFUSED,          // a command a script may not run (Exit, a file dialog, a Forth file
                          // while a script runs)
  FORTH_NO_ANSWER,        // a command asked a question that no ANSWER was queued for
  FORTH_FILE_FAILED,      // OPEN or SAVE did not read or write the file
  FORTH_BAD_VALUE,        // a count, a name or a view that cannot be used
  FORTH_TOO_MANY_POINTS,  // more points than a dataset holds
};
constexpr int FORTH_WINDOW_CODE_MAX = FORTH_TOO_MANY_POINTS;
// What a window code means; empty for any other code.
const char* ForthWindowCodeMeaning(int code);

class ForthWindowWords : public ForthHost {
 public:
  // The words work on window; their questions are answered, their boxes noted, by answering.
  ForthWindowWords(PlotWindow& window, AnsweringServices& answering)
      : m_window(window), m_answering(answering) {}
  // Adds the words to the engine's dictionary.
  void Bind(ForthEngine& engine);
  int Perform(ForthEngine& engine, int index, std::ostream& out) override;
  const char* Meaning(int code) const override { return ForthWindowCodeMeaning(code); }
  // After the outermost run: the lent datasets are taken back from the engine (and learn
  // their order again).
  void EndRun(ForthEngine& engine);

 private:
  int PerformHere(ForthEngine& engine, int index);
  // Dataset number n (from 1, in the workspace's order), or null.
  Dataset* DatasetAt(std::int32_t n) const;
  std::int32_t NumberOf(const Dataset* dataset) const;

  PlotWindow& m_window;
  AnsweringServices& m_answering;
  std::map<Dataset*, std::uint32_t> m_lent;  // address of each dataset lent this run
};

}  // namespace torven
