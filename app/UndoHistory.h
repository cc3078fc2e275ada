// What the commands did to the workspace, step by step, kept within a memory budget so that
// each can be undone and redone.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/Dataset.h"
#include "plot/PlotState.h"

namespace torven {

// One command's effect. The datasets are the workspace's own while they are in it; a step
// holds those its state keeps out of the workspace (removed while it is done, added while
// it is undone) and the other content of those it changed in place.
struct UndoStep {
  std::string label;                    // the command ("Expression", "Deriv", …)
  std::vector<const Dataset*> before;  // the workspace's datasets before, in order
  std::vector<const Dataset*> after;   // and after
  std::vector<std::unique_ptr<Dataset>> held;
  std::vector<std::pair<Dataset*, std::unique_ptr<Dataset>>> contents;
  // The plot's titles before and after (File New clears them, a file's names row sets them):
  // they go with its datasets.
  PlotTitles titlesBefore, titlesAfter;
  bool done = true;

  std::size_t Bytes() const;      // in memory
  std::size_t DiskBytes() const;  // in temporary files (spilled points)
  std::unique_ptr<Dataset> TakeHeld(const Dataset* dataset);
  // Whether the step changed nothing: the same datasets and the same contents.
  bool Empty() const;
};

class UndoHistory {
 public:
  // budget: the bytes all steps may keep in memory; 0 gives a quarter of this machine's
  // memory. diskBudget: the bytes they may keep in temporary files; 0 gives a quarter of what
  // is free where those files go.
  explicit UndoHistory(std::size_t budget = 0, std::size_t diskBudget = 0);
  std::size_t Budget() const { return m_budget; }
  std::size_t DiskBudget() const { return m_diskBudget; }

  // Adds a finished step after the last one done (the steps undone before it go); the oldest
  // steps go while the kept bytes exceed either budget. What goes is handed to drop.
  void Push(std::unique_ptr<UndoStep> step);
  // The step Undo or Redo would take, or null.
  UndoStep* NextUndo();
  UndoStep* NextRedo();
  // Moves the cursor after the window has undone or redone that step.
  void Undone() { --m_done; }
  void Redone() { ++m_done; }
  std::size_t Size() const { return m_steps.size(); }
  // Forgets every step (their datasets go to TakeDropped).
  void Clear();
  // Datasets that leave the history (evicted or cut off steps): the window decides when they
  // may go (a running script may still hold their points).
  std::vector<std::unique_ptr<Dataset>> TakeDropped() { return std::move(m_dropped); }

 private:
  void Drop(UndoStep& step);

  std::size_t m_budget;
  std::size_t m_diskBudget;
  std::deque<std::unique_ptr<UndoStep>> m_steps;
  std::size_t m_done = 0;  // steps [0, m_done) are done
  std::vector<std::unique_ptr<Dataset>> m_dropped;
};

}  // namespace torven
