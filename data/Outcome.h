// The one shape of a result: a scoped code, whose first value is success, and its message.
#pragma once

#include <string>
#include <utility>

namespace torven {

// Each family of results has its own code (ImportCode, WriteCode, CommandCode …); counts and
// other values travel beside the outcome, never in its code.
template <class Code>
struct Outcome {
  Code code{};
  std::string message;
  bool Ok() const { return code == Code{}; }
};

}  // namespace torven
