// A small line editor for terminals: raw mode, the usual keys, and the line history.
#include "LineEditor.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace torven {

namespace {

// Raw mode for as long as it lives: keys arrive one by one, unechoed; output is unchanged.
class RawMode {
 public:
  RawMode() {
    // If the settings cannot be read, nothing is changed and the destructor restores nothing.
    m_ok = tcgetattr(STDIN_FILENO, &m_saved) == 0;
    if (!m_ok) return;
    termios raw = m_saved;
    // Without ISIG and ICANON, Ctrl+C and Ctrl+D arrive as the bytes 3 and 4, which Read handles
    // itself, instead of raising a signal or ending the input.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    // Without ICRNL, Enter arrives as '\r'; without IXON, Ctrl+S and Ctrl+Q no longer stop and
    // start the output.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    // A read waits for one byte without a time limit, so a result of 0 means the end of the input.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  }
  ~RawMode() {
    if (m_ok) tcsetattr(STDIN_FILENO, TCSADRAIN, &m_saved);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  termios m_saved{};
  bool m_ok = false;
};

bool ReadByte(char& c) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return true;
    if (n == 0) return false;
    // A signal that interrupts the wait is no reason to end the line; other errors count as the
    // end of the input.
    if (errno != EINTR) return false;
  }
}

// Redraws the whole row and erases what a longer line left behind, then steps back: a line of 5
// with the cursor at 2 moves left by 3. At the end of the line no move is sent, as terminals take
// a count of 0 for 1.
void Show(const std::string& prompt, const std::string& line, std::size_t cursor) {
  std::string out = "\r" + prompt + line + "\x1b[K";
  if (cursor < line.size()) out += "\x1b[" + std::to_string(line.size() - cursor) + "D";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

std::optional<std::string> LineEditor::Read(const std::string& prompt) {
  // A local object, so each return below gives the terminal its old settings back.
  RawMode raw;
  std::string line;
  std::size_t cursor = 0;
  Show(prompt, line, cursor);
  for (char c; ReadByte(c);) {
    switch (c) {
      case '\r':
      case '\n':
        std::fputs("\r\n", stdout);
        std::fflush(stdout);
        m_history.Add(line);
        return line;
      case 4:  // Ctrl+D
        if (!line.empty()) break;
        std::fputs("\r\n", stdout);
        return std::nullopt;
      case 3:  // Ctrl+C: the line goes, the prompt comes back
        std::fputs("^C\r\n", stdout);
        line.clear();
        cursor = 0;
        m_history.Add(line);
        break;
      case 1:
        cursor = 0;
        break;  // Ctrl+A
      case 5:
        cursor = line.size();
        break;  // Ctrl+E
      case 21:  // Ctrl+U
        line.erase(0, cursor);
        cursor = 0;
        break;
      case 127:
      case 8:
        if (cursor > 0) line.erase(--cursor, 1);
        break;
      case 27: {  // an escape sequence: ESC [ X or ESC [ n ~
        char a, b;
        // Arrow keys come as ESC [ A or, in a terminal's application mode, ESC O A. A break here
        // leaves the outer switch, so the line is still redrawn.
        if (!ReadByte(a) || (a != '[' && a != 'O') || !ReadByte(b)) break;
        if (b >= '0' && b <= '9') {
          char tilde;
          if (!ReadByte(tilde) || tilde != '~') break;
          if (b == '3' && cursor < line.size()) line.erase(cursor, 1);  // Delete
          if (b == '1' || b == '7') cursor = 0;
          if (b == '4' || b == '8') cursor = line.size();
          break;
        }
        switch (b) {
          case 'A':
            // The recalled line may be shorter than the old cursor position, so the cursor goes to
            // its end.
            line = m_history.Older(line), cursor = line.size();
            break;
          case 'B':
            line = m_history.Newer(), cursor = line.size();
            break;
          case 'C':
            // The comparison adds 1 or 0, which holds the cursor within the line.
            cursor += cursor < line.size();
            break;
          case 'D':
            cursor -= cursor > 0;
            break;
          case 'H':
            cursor = 0;
            break;
          case 'F':
            cursor = line.size();
            break;
        }
        break;
      }
      default:
        // Compared unsigned: as a signed char, the bytes of a UTF-8 letter would be negative and
        // be dropped like control characters.
        if (static_cast<unsigned char>(c) >= 32) line.insert(cursor++, 1, c);
    }
    Show(prompt, line, cursor);
  }
  std::fputs("\r\n", stdout);
  // Text typed before the input ended is still returned, without entering the history.
  return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

}  // namespace torven
