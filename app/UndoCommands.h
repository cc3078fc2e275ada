// Edit > Undo and Redo: every command that changes, adds or removes datasets is recorded.
#pragma once

#include "app/Command.h"

namespace torven {

TORVEN_PLAIN_COMMAND(UndoCommand);
TORVEN_PLAIN_COMMAND(RedoCommand);

}  // namespace torven
