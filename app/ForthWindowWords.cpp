// The Forth words of the plot window.
#include "app/ForthWindowWords.h"

#include <cmath>
#include <sstream>

#include "app/PlotWindow.h"
#include "data/DatasetOperations.h"
#include "expr/Expression.h"
#include "forth/ForthHostStack.h"

namespace torven {

namespace {

// The enumerators and the rows of ForthWindowWordList come from the same macro list, so a word's
// value is also its position there. A word added to the list needs a case in PerformHere, or it
// ends as FORTH_UNKNOWN_OPCODE.
enum Word {
#define TORVEN_WORD_ENUMERATOR(id, name, parses, effect) k##id,
  TORVEN_FORTH_WINDOW_WORDS(TORVEN_WORD_ENUMERATOR)
#undef TORVEN_WORD_ENUMERATOR
};

// The longest path or formula a script hands over.
constexpr std::size_t kTextMax = 4096;

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid.
const std::vector<ForthWindowWord>& ForthWindowWordList() {
  static const std::vector<ForthWindowWord> kWords = {
#define TORVEN_WORD_ROW(id, name, parses, effect) {name, parses, effect},
      TORVEN_FORTH_WINDOW_WORDS(TORVEN_WORD_ROW)
#undef TORVEN_WORD_ROW
  };
  return kWords;
}

const char* ForthWindowCodeMeaning(int code) {
  switch (code) {
    case FORTH_NO_DATASET:
      return "no dataset of that number";
    case FORTH_REFUSED:
      return "a command a script may not run";
    case FORTH_NO_ANSWER:
      return "a question without a queued ANSWER";
    case FORTH_FILE_FAILED:
      return "the file could not be read or written";
    case FORTH_BAD_VALUE:
      return "a count, name or view that cannot be used";
    case FORTH_TOO_MANY_POINTS:
      // At two values a point this is 2147483646 values, the largest even count a signed 32-bit
      // integer holds.
      return "too many points (at most 1073741823)";
  }
  return "";
}

// The words are handed over in list order, since PerformHere compares the index it is given with
// the enumerators of that same list.
void ForthWindowWords::Bind(ForthEngine& engine) {
  std::vector<ForthHostWordInfo> infos;
  for (const ForthWindowWord& w : ForthWindowWordList()) infos.push_back({w.name, w.parsesName});
  ForthBindHost(engine, *this, infos);
}

// r is written through a reference, so this counts on RunOnWindowThread returning only after the
// work is done.
int ForthWindowWords::Perform(ForthEngine& engine, int index, std::ostream&) {
  int r = FORTH_OK;
  // What the word changed of the plot is repainted once, as after any command.
  m_answering.RunOnWindowThread(
      [&] { m_window.Settled([&] { r = PerformHere(engine, index); }); });
  return r;
}

// Scripts count datasets from 1: with three in the workspace, 3 gives the one at index 2, while 0
// and 4 give null.
Dataset* ForthWindowWords::DatasetAt(std::int32_t n) const {
  const Workspace& ws = m_window.GetWorkspace();
  return n >= 1 && n <= ws.GetCount() ? ws.GetAt(n - 1) : nullptr;
}

// The inverse of DatasetAt. IndexOf's -1 for an absent dataset becomes 0, a number DatasetAt
// refuses.
std::int32_t ForthWindowWords::NumberOf(const Dataset* dataset) const {
  return m_window.GetWorkspace().IndexOf(dataset) + 1;  // 0 for none
}

// Arguments are read by their depth in cells, 0 being the top, and dropped separately afterwards.
// An integer takes one cell, a text two and a float two. The first switch finds the dataset for
// the words that name one, so their cases below can rely on d.
int ForthWindowWords::PerformHere(ForthEngine& engine, int index) {
  ForthHostStack stack(engine);
  PlotWindow& w = m_window;
  PlotState& plot = w.Plot();
  AnsweringServices& services = m_answering;
  std::int32_t n = 0;
  std::string text;
  // The words that take a dataset number find it first.
  Dataset* d = nullptr;
  switch (index) {
    case kSelect:
    case kDataset:
    case kDropDataset:
    case kName:
    case kExtrema:
    case kPlot:
      if (int r = stack.Int(0, n)) return r;
      d = DatasetAt(n);
      if (!d) return FORTH_NO_DATASET;
      break;
  }
  switch (index) {
    case kCount:
      return stack.PushInt(w.GetWorkspace().GetCount());
    case kActive:
      return stack.PushInt(NumberOf(plot.ActiveDataset()));
    case kSecond:
      return stack.PushInt(NumberOf(plot.SecondDataset()));
    case kSelect:
    case kPlot: {
      stack.Drop(1);
      // A dataset already plotted is made active instead of being plotted twice.
      if (DatasetPlot* item = plot.List().FindByDataset(d))
        plot.List().SetActive(item);
      else
        plot.AddPlot(d);
      if (index == kPlot)
        ResetView(w);
      else
        plot.Touch();  // the new active item's selector
      return FORTH_OK;
    }
    case kDataset: {
      if (!stack.Room(2)) return FORTH_DATA_OVERFLOW;  // three cells take the number's place
      // Counted in 64 bits, as the product can pass 32: 300 million points of two floats are 2.4
      // billion bytes, above the limit of 2147483648.
      const std::uint64_t bytes =
          std::uint64_t(d->GetPointCount()) * d->GetDimension() * sizeof(float);
      // The engine's addresses are 32 bits: a block beyond that cannot be lent.
      if (bytes >= (std::uint64_t(1) << 31)) return FORTH_OUT_OF_MEMORY;
      // A dataset is lent once a run: asking again gives the same address, and Lend stays paired
      // with the single GiveBack in EndRun.
      auto lent = m_lent.find(d);
      if (lent == m_lent.end()) {
        const std::uint32_t address =
            ForthLend(engine, d->GetPoints(), static_cast<std::uint32_t>(bytes));
        if (!address) return FORTH_OUT_OF_MEMORY;
        lent = m_lent.emplace(d, address).first;
        d->Lend();
      }
      stack.Drop(1);
      stack.PushAddress(lent->second);
      stack.PushInt(d->GetDimension());
      return stack.PushInt(d->GetPointCount());
    }
    case kNewDataset: {
      // The name lies on top in two cells, which puts the point count at depth 2. All three are
      // dropped only once the dataset is in the workspace.
      if (int r = stack.Text(0, text, DATASET_NAME_MAX, FORTH_BAD_VALUE)) return r;
      if (int r = stack.Int(2, n)) return r;
      if (n < 0 || text.empty()) return FORTH_BAD_VALUE;
      if (!CanHoldPoints(n, 2)) return FORTH_TOO_MANY_POINTS;
      std::unique_ptr<Dataset> made = NewDataset<RealDataset>(n, text, "");
      if (!made) return FORTH_OUT_OF_MEMORY;
      made->ComputeExtrema();
      // Ownership passes to the workspace here; from now on only the returned pointer may be used.
      Dataset* added = w.GetWorkspace().Add(std::move(made));
      if (!added) return FORTH_OUT_OF_MEMORY;
      stack.Drop(3);
      return stack.PushInt(NumberOf(added));
    }
    case kDropDataset:
      stack.Drop(1);
      w.DropDataset(d);
      return FORTH_OK;
    case kName:
      if (!stack.Room(1)) return FORTH_DATA_OVERFLOW;  // the number's cell takes the address
      stack.Drop(1);
      return stack.PushText(d->GetName());
    case kExtrema:
      stack.Drop(1);
      // Extrema are stored, not worked out at each use, so a script that has written to lent
      // points needs this word to bring them up to date before the home view is fitted.
      d->ComputeExtrema();
      plot.FitHome();
      return FORTH_OK;
    case kRedraw:
      services.RepaintNow();
      return FORTH_OK;
    case kView: {
      double v[4];  // xmin ymin xmax ymax
      for (int i = 0; i < 4; ++i)
        if (int r = stack.Float(6 - 2 * i, v[i])) return r;
      // The window wants both x values before both y values, hence v[2] ahead of v[1].
      const std::array<float, 4> window = {static_cast<float>(v[0]), static_cast<float>(v[2]),
                                           static_cast<float>(v[1]), static_cast<float>(v[3])};
      // Tested after the conversion, because 1e300 is finite as a double but not as a float.
      // Likewise two limits that differ only as doubles become equal and are refused below.
      for (float f : window)
        if (!std::isfinite(f)) return FORTH_BAD_VALUE;
      if (!(window[0] < window[1]) || !(window[2] < window[3])) return FORTH_BAD_VALUE;
      stack.Drop(8);
      plot.PushView(VIEW_CARTESIAN, window);
      return FORTH_OK;
    }
    case kCommand: {
      if (int r = stack.Int(0, n)) return r;
      stack.Drop(1);
      if (!w.HasHandler(n)) return FORTH_REFUSED;
      // Throws away notes left from earlier, so that those taken after the command tell of this
      // command alone.
      services.TakeNotes();
      // A command that asks a typed question takes the script's next answer as its own,
      // parsed and run; the others answer their dialogs from the queue.
      if (std::optional<std::string> answer = services.TakeAnswer();
          !answer || !w.OnCommandWithAnswer(n, *answer)) {
        // The command did not take the answer as typed text, so it goes back to the queue for the
        // dialogs that OnCommand may open.
        if (answer) services.PutBackAnswer(std::move(*answer));
        w.OnCommand(n);
      }
      const AnsweringServices::Notes notes = services.TakeNotes();
      if (notes.refused) return FORTH_REFUSED;
      return notes.unanswered ? int(FORTH_NO_ANSWER) : int(FORTH_OK);
    }
    case kAnswer:
      if (int r = stack.Text(0, text, kTextMax, FORTH_BAD_VALUE)) return r;
      stack.Drop(2);
      services.QueueAnswer(text);
      return FORTH_OK;
    case kExpr: {
      if (int r = stack.Text(0, text, kTextMax, FORTH_BAD_VALUE)) return r;
      stack.Drop(2);
      // What the expression prints is collected here and dropped; the script gets just the number.
      std::ostringstream unseen;
      const ExpressionResult result = ApplyExpression(engine, plot.ActiveDataset(), text, unseen);
      plot.FitHome();
      // One number tells both kinds of failure apart: a compile code is pushed as it is, a run
      // code with its sign turned, and 0 means that both steps went well.
      return stack.PushInt(result.compileCode != 0 ? result.compileCode : -result.runCode);
    }
    case kOpen:
    case kOpenAs:
    case kSave: {
      // OPEN-AS: the file (below) and the name its datasets are named by (on top).
      std::string namedAs;
      if (index == kOpenAs) {
        if (int r = stack.Text(0, namedAs, kTextMax, FORTH_BAD_VALUE)) return r;
        if (namedAs.empty()) return FORTH_BAD_VALUE;
      }
      // For OPEN-AS the name fills depths 0 and 1, so the file's text starts at 2 and four cells
      // are dropped; the other two words drop two.
      const int at = index == kOpenAs ? 2 : 0;
      if (int r = stack.Text(at, text, kTextMax, FORTH_BAD_VALUE)) return r;
      if (text.empty()) return FORTH_BAD_VALUE;
      stack.Drop(at + 2);
      services.TakeNotes();
      const bool written = index == kSave ? w.SaveDataFile(text).Ok() : true;
      if (index != kSave) w.OpenFile(text, namedAs);
      const AnsweringServices::Notes notes = services.TakeNotes();
      if (notes.refused) return FORTH_REFUSED;
      if (notes.unanswered) return FORTH_NO_ANSWER;
      // OpenFile's result is not looked at here, so a message box shown meanwhile is what marks a
      // failed opening. Refused commands and missing answers are reported ahead of it, being the
      // more exact cause.
      return notes.boxShown || !written ? int(FORTH_FILE_FAILED) : int(FORTH_OK);
    }
  }
  return FORTH_UNKNOWN_OPCODE;
}

// Addresses lent to a script hold for one run. Each is taken from the engine before its dataset is
// told, and the emptied map makes the next run lend afresh.
void ForthWindowWords::EndRun(ForthEngine& engine) {
  for (const auto& [dataset, address] : m_lent) {
    ForthTakeBack(engine, address);
    dataset->GiveBack();
  }
  m_lent.clear();
}

}  // namespace torven
