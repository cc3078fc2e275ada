// Reading a line from a terminal with a prompt: editing keys and a history of earlier lines.
#pragma once

#include <optional>
#include <string>

#include "forth/ConsoleHistory.h"

namespace torven {

class LineEditor {
 public:
  // Reads one line from standard input, which must be a terminal: Left, Right, Home, End,
  // Backspace, Delete and Ctrl+U edit it, Up and Down recall earlier lines, Ctrl+C drops it
  // and prompts again, Ctrl+D on an empty line (or the end of the input) gives nothing. The
  // terminal is in raw mode only while a line is read.
  std::optional<std::string> Read(const std::string& prompt);

 private:
  ConsoleHistory m_history;
};

}  // namespace torven
