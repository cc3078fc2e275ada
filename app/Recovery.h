// Recovery sessions: while a window holds unsaved work it is written, every few minutes, as a
// session in Torven's state folder; a clean exit removes it, and after a crash the next start
// offers it back.
#pragma once

#include <string>
#include <vector>

#include "app/Command.h"

namespace torven {

// A recovery session's name says which process keeps it: STATE/recovery-PID-START-TOKEN.tvs,
// START being when the process started (clock ticks after boot) and TOKEN a random part, so
// that a later process given the same id (common in containers) never takes it for its own.
std::string RecoveryPath(int pid, unsigned long long startTicks, const std::string& token);
// This process's own recovery session.
std::string OwnRecoveryPath();
// Recovery sessions of processes that no longer run (every one that is not this process's and
// whose process, by id and start, is gone), the newest first.
std::vector<std::string> LeftRecoveries();
// The workspace, the plot and the recipe as a session at path; nothing in the window changes
// (the datasets stay unsaved, the window's session stays its own).
WriteResult WriteRecovery(CommandContext& context, const std::string& path);
// After a crash: offers the recovery sessions left, the newest first. Yes restores one (its
// datasets unsaved, no session file of its own) and removes it, the others waiting for the
// next start; No removes it and offers the next; Cancel keeps them all for the next start. A
// session that cannot be restored is kept. false when there was none.
bool OfferRecovery(CommandContext& context);

}  // namespace torven
