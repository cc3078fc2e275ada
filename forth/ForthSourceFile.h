// A Forth source file read for INCLUDE: opened and read so that the engine's interrupt
// reaches it at any moment (a pipe without a writer, a device that never ends), and read in
// lines of bounded length.
#pragma once

#include <atomic>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace torven {

constexpr std::size_t FORTH_LINE_MAX = 65536;  // bytes a source line may hold

// The bytes of a file, read as an istream wants them. Waiting for a pipe's writer or its next
// bytes looks at the interrupt flag every tenth of a second; an interrupt ends the input.
class ForthSourceFile : public std::streambuf {
 public:
  explicit ForthSourceFile(const std::atomic<bool>& interrupt) : m_interrupt(interrupt) {}
  ~ForthSourceFile() override;
  ForthSourceFile(const ForthSourceFile&) = delete;
  ForthSourceFile& operator=(const ForthSourceFile&) = delete;

  // false when the file cannot be opened (a folder cannot), or when interrupted while waiting.
  bool Open(const std::string& path);
  // Reads what the open descriptor fd gives (standard input); fd itself stays open.
  bool Adopt(int fd);
  bool Interrupted() const { return m_interrupted; }
  // A read error other than the end of the file, as errno gave it; 0 for none.
  int Error() const { return m_error; }

 protected:
  int_type underflow() override;

 private:
  // Waits until fd can be read (or has no writer left); false when interrupted.
  bool Wait(short events);

  const std::atomic<bool>& m_interrupt;
  int m_fd = -1;
  bool m_interrupted = false;
  int m_error = 0;
  std::vector<char> m_buffer;
};

enum class ForthLineRead { Line, End, TooLong };

// The next line of in without its line feed, at most FORTH_LINE_MAX bytes (a comment ends at
// the end of its line, and a word is never split).
ForthLineRead ForthReadLine(std::istream& in, std::string& line);

}  // namespace torven
