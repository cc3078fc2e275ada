// The undo history: steps, their memory, and the cursor between done and undone.
#include "app/UndoHistory.h"

#include <unistd.h>

#include <cstring>

#include "data/SpillFile.h"

namespace torven {

// Keeps the recorded steps in one queue with a cursor: steps below m_done are done, the rest are
// undone and can be redone. A push cuts off the undone tail, then evicts from the oldest end until
// both budgets hold. NextUndo and NextRedo only look; the window applies the step and then moves
// the cursor with Undone or Redone. Datasets of dropped steps gather in m_dropped until the caller
// takes them.
std::size_t UndoStep::Bytes() const {
  std::size_t bytes = 0;
  for (const auto& d : held) bytes += d->Bytes();
  for (const auto& [target, content] : contents) bytes += content->Bytes();
  return bytes;
}

std::unique_ptr<Dataset> UndoStep::TakeHeld(const Dataset* dataset) {
  for (auto& d : held)
    if (d.get() == dataset) {
      std::unique_ptr<Dataset> taken = std::move(d);
      // The move left a null entry, which Bytes would dereference; erasing it ends the loop's
      // iterators, hence the return.
      std::erase(held, nullptr);
      return taken;
    }
  return nullptr;
}

std::size_t UndoStep::DiskBytes() const {
  std::size_t bytes = 0;
  for (const auto& d : held) bytes += d->DiskBytes();
  for (const auto& [target, content] : contents) bytes += content->DiskBytes();
  return bytes;
}

bool UndoStep::Empty() const {
  // The lists compare by pointer and order, so even a reordering counts as a change.
  if (before != after || titlesBefore != titlesAfter) return false;
  for (const auto& [target, content] : contents)
    if (target->GetName() != content->GetName() || target->GetHeader() != content->GetHeader() ||
        !target->SamePoints(*content))
      return false;
  return true;
}

UndoHistory::UndoHistory(std::size_t budget, std::size_t diskBudget)
    : m_budget(budget), m_diskBudget(diskBudget) {
  if (m_budget == 0) {
    // sysconf gives -1 for a value it cannot tell; the budget is then 1 GiB.
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    m_budget =
        pages > 0 && size > 0 ? static_cast<std::size_t>(pages) * size / 4 : std::size_t(1) << 30;
  }
  if (m_diskBudget == 0) m_diskBudget = SpillSpaceFree() / 4;
}

void UndoHistory::Drop(UndoStep& step) {
  for (auto& d : step.held) m_dropped.push_back(std::move(d));
  for (auto& [target, content] : step.contents) m_dropped.push_back(std::move(content));
}

void UndoHistory::Push(std::unique_ptr<UndoStep> step) {
  while (m_steps.size() > m_done) {
    Drop(*m_steps.back());
    m_steps.pop_back();
  }
  m_steps.push_back(std::move(step));
  m_done = m_steps.size();
  std::size_t bytes = 0, disk = 0;
  for (const auto& s : m_steps) {
    bytes += s->Bytes();
    disk += s->DiskBytes();
  }
  // A new step that alone exceeds a budget is evicted too, leaving the history empty.
  while ((bytes > m_budget || disk > m_diskBudget) && !m_steps.empty()) {
    bytes -= m_steps.front()->Bytes();
    disk -= m_steps.front()->DiskBytes();
    Drop(*m_steps.front());
    m_steps.pop_front();
    --m_done;
  }
}

void UndoHistory::Clear() {
  for (auto& step : m_steps) Drop(*step);
  m_steps.clear();
  m_done = 0;
}

UndoStep* UndoHistory::NextUndo() { return m_done > 0 ? m_steps[m_done - 1].get() : nullptr; }

UndoStep* UndoHistory::NextRedo() {
  return m_done < m_steps.size() ? m_steps[m_done].get() : nullptr;
}

}  // namespace torven
