// Recovery sessions: while a window holds unsaved work it is written, every few minutes, as a
// session in Torven's state folder; a clean exit removes it, and after a crash the next start
// offers it back.
#pragma once

#include <string>
#include <vector>

#include "app/Command.h"

namespace torven {

// The recovery session of the process pid: STATE/recovery-PID.tvs.
std::string RecoveryPath(int pid);
// Recovery sessions of processes that no longer run, the newest first.
std::vector<std::string> LeftRecoveries();
// The workspace, the plot and the recipe as a session at path; nothing in the window changes
// (the datasets stay unsaved, the window's session stays its own).
WriteResult WriteRecovery(CommandContext& context, const std::string& path);
// After a crash: offers the newest recovery session left. Yes restores it (its datasets
// unsaved, no session file of its own) and removes it; No removes it; Cancel keeps it for
// the next start. false when there was none.
bool OfferRecovery(CommandContext& context);

}  // namespace torven
