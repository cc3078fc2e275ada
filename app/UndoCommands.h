// Edit > Undo and Redo: every command that changes, adds or removes datasets is recorded.
#pragma once

#include "app/Command.h"

namespace torven {

struct UndoCommand {
  using Params = NoParams;
  static CommandOutcome Run(CommandContext& context, NoParams);
};
struct RedoCommand {
  using Params = NoParams;
  static CommandOutcome Run(CommandContext& context, NoParams);
};

}  // namespace torven
