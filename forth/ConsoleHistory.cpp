// The console's history of typed lines.
#include "forth/ConsoleHistory.h"

namespace torven {

// A position moves over the kept lines, one past the last standing for the text still being typed.
void ConsoleHistory::Add(const std::string& line) {
  if (!line.empty() && (m_lines.empty() || m_lines.back() != line)) {
    m_lines.push_back(line);
    if (m_lines.size() > m_capacity) m_lines.erase(m_lines.begin());
  }
  m_shown = m_lines.size();
  m_typing.clear();
}

std::string ConsoleHistory::Older(const std::string& typing) {
  // Saved only while the typed text is shown: further back, typing would be a recalled line.
  if (m_shown == m_lines.size()) m_typing = typing;
  if (m_shown > 0) --m_shown;
  return m_shown < m_lines.size() ? m_lines[m_shown] : m_typing;
}

std::string ConsoleHistory::Newer() {
  if (m_shown < m_lines.size()) ++m_shown;
  return m_shown < m_lines.size() ? m_lines[m_shown] : m_typing;
}

}  // namespace torven
