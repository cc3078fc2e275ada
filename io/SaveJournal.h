// The journal of saves that overwrite a file in place: each notes where the file's old
// content is kept until the new content is complete, so that a save cut short is found.
#pragma once

#include <string>
#include <vector>

namespace torven {

// A save that did not finish: target may hold part of the new content; backup holds the old.
struct LeftoverSave {
  std::string target;
  std::string backup;
};

// One save's note in the journal folder, removed by Done (or when it goes out of scope). A
// note that cannot be written costs nothing but the reminder: the copy is kept all the same.
class SaveJournal {
 public:
  SaveJournal() = default;
  ~SaveJournal() { Done(); }
  SaveJournal(const SaveJournal&) = delete;
  SaveJournal& operator=(const SaveJournal&) = delete;

  void Begin(const std::string& target, const std::string& backup);
  void Done();

 private:
  std::string m_note;
};

// $XDG_STATE_HOME/Torven, or ~/.local/state/Torven; empty when neither is known.
std::string StateFolder();
// Its "saves" folder.
std::string SaveJournalFolder();

// The saves of processes that no longer run whose copy of the old content still exists. Their
// notes are removed, so that each is told once; notes whose copy is gone are removed too.
std::vector<LeftoverSave> TakeLeftoverSaves();

// What to tell the user of one: "A save of T was cut short: its old content is kept in B."
std::string DescribeLeftoverSave(const LeftoverSave& save);

}  // namespace torven
