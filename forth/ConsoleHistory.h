// The lines typed in a console, for recalling them with the up and down keys.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torven {

class ConsoleHistory {
 public:
  explicit ConsoleHistory(std::size_t capacity = 500) : m_capacity(capacity) {}

  // A line that was run: kept unless empty or the same as the line before it. Recalling
  // starts again from the newest line.
  void Add(const std::string& line);
  // The line before the one shown (typing, the newest); the one shown when there is none
  // older. typing is what the line holds now, given back by Newer past the newest.
  std::string Older(const std::string& typing);
  std::string Newer();
  std::size_t Size() const { return m_lines.size(); }

 private:
  std::size_t m_capacity;
  std::vector<std::string> m_lines;
  std::size_t m_shown = 0;  // index of the line shown; m_lines.size() for the typed text
  std::string m_typing;
};

}  // namespace torven
