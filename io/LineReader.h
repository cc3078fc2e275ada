// Reads a text file line by line in large chunks, without copying lines.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/ParseLine.h"

namespace torven {


// Why path cannot be opened, errno's text for error, but for a symbolic link whose target is
// missing: "a symbolic link to T, which does not exist".
std::string OpenFailureReason(const std::string& path, int error);

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens a regular file (or a pipe) for reading; false, with errno set, when it cannot.
  // A directory cannot be opened.
  bool Open(const std::string& path);
  void Close();
  // For reading one file in parts: the byte offset of the next unread byte; reading from an
  // offset (the start of a line); an offset taken as the end of the file until the limit is
  // lifted; and going on from an offset.
  unsigned long long Position() const { return m_start + m_bytesRead - (m_end - m_pos); }
  bool OpenAt(const std::string& path, unsigned long long offset);
  void SetLimit(unsigned long long offset);
  void LiftLimit();
  bool SeekTo(unsigned long long offset);
  bool CarriageReturnLines() const { return m_carriageReturnLines; }
  // Whether the first chunk read holds a double quote: a quoted field may then span lines,
  // and a reader that starts in the middle of the file could not tell.
  bool QuotesInFirstChunk() const { return m_firstChunkQuotes; }
  unsigned long long Size() const { return m_size; }
  // While *flag is set, reading ends as at the end of the file (checked at least every
  // tenth of a second, also while a pipe gives nothing); Cancelled tells it was so.
  void SetCancelFlag(const std::atomic<bool>* flag) { m_cancel = flag; }
  bool Cancelled() const { return m_cancelled; }

  // The next line without its line feed (and without a carriage return before it), its NULs
  // read as blanks, cut at LINE_MAX_CHARS; a quoted field holding line feeds makes one line of
  // the lines it spans. The view stays valid until the next call. false at the end
  // of the file or on a read error.
  bool ReadLine(std::string_view& line);

  // Whether the line last read may hold a comma or a tab: false when the whole buffer it was
  // read from holds none, which lets the caller take a faster path.
  bool MayHoldComma() const { return m_hasComma; }
  bool MayHoldTab() const { return m_hasTab; }

  // The buffered whole lines, each ending in its line feed, when the buffer holds no comma,
  // tab or NUL; empty otherwise. The caller reads them in place and then Consumes what it used.
  std::string_view SimpleLines() const;
  // The buffered whole lines, each ending in its line feed, when the buffer holds no NUL.
  std::string_view WholeLines() const;
  void Consume(std::size_t bytes) { m_pos += bytes; }

  // How far reading has come: the part of a regular file read so far (0 … 1); 0 for a pipe
  // or a device, whose size is not known.
  double Progress() const {
    return m_size > 0 ? static_cast<double>(m_start + m_bytesRead) / static_cast<double>(m_size)
                      : 0.0;
  }

 private:
  void Fill();  // moves the unread rest to the front and reads more, or sets m_eof

  int m_fd = -1;
  std::vector<char> m_buffer;
  std::size_t m_pos = 0;  // first unread byte
  std::size_t m_end = 0;  // one past the last byte read
  bool m_eof = false;
  bool m_skipping = false;  // inside the cut-off tail of an over-long line
  bool m_hasComma = true;  // of the buffered bytes, found once per fill
  bool m_hasTab = true;
  bool m_hasNul = true;
  bool m_firstFill = true;
  bool m_carriageReturnLines = false;  // lines end in a carriage return alone
  bool m_firstChunkQuotes = false;
  unsigned long long m_size = 0;       // of a regular file
  unsigned long long m_bytesRead = 0;  // since m_start
  unsigned long long m_start = 0;      // the offset reading began at
  unsigned long long m_limit = 0;      // taken as the end of the file; 0 for none
  const std::atomic<bool>* m_cancel = nullptr;
  bool m_cancelled = false;
};

}  // namespace torven
