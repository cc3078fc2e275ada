// The headless batch mode: torven --export OUT [--size WxH] [ARG]... runs files, commands
// and expressions in order with queued answers, then writes OUT by its extension.
#pragma once

#include <string>
#include <vector>

namespace torven {

// Whether the arguments ask for the batch mode.
bool IsBatchMode(const std::vector<std::string>& arguments);
// Runs it; the exit status: non-zero when a message box was shown or OUT was not written.
int RunBatch(const std::vector<std::string>& arguments);

}  // namespace torven
