// Edit > Undo and Redo: every command that changes, adds or removes datasets is recorded.
#pragma once

#include "app/Command.h"

namespace torven {

// Whether the command is one whose changes (to datasets, or the titles) are an undo step.
bool HasUndoStep(int id);

TORVEN_PLAIN_COMMAND(UndoCommand);
TORVEN_PLAIN_COMMAND(RedoCommand);

}  // namespace torven
