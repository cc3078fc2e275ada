// Reading what a text data file gained, piece by piece.
#include "io/GrowingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/Workspace.h"
#include "io/DataFile.h"
#include "io/DataImport.h"

namespace torven {

namespace {

// The whole file read again with the columns and layout it was read with.
Growth ReadAgain(const std::string& path, const TextOrigin& origin, const std::atomic<bool>* stop) {
  Growth g;
  Workspace scratch;
  ImportControl control;
  control.layout = FileLayout{origin.delimiter, origin.decimalComma};
  control.columns = origin.x < 0 ? std::vector<int>{-1, origin.y} : std::vector<int>{origin.x, origin.y};
  control.cancel = stop;
  std::string name = path;
  const ImportResult r = ImportDataFile(scratch, name, {}, control);
  if (r.code == ImportCode::Cancelled) {
    g.kind = Growth::Kind::Failed;
    g.error = "stopped";
    return g;
  }
  if (!r.Ok() || r.made.empty()) {
    g.kind = Growth::Kind::Failed;
    g.error = r.message.empty() ? "no line of numbers in it now" : r.message;
    return g;
  }
  const Dataset& d = *r.made.front();  // the rows of the first block, as its first reading
  g.kind = Growth::Kind::Restarted;
  g.points.assign(d.GetPoints(), d.GetPoints() + 2 * static_cast<std::size_t>(d.GetPointCount()));
  g.time = d.XTime();
  g.origin = d.ReadFromText().value_or(origin);
  return g;
}

// The offset just after the last line feed in [from, to) of the file, or 0 when there is none.
unsigned long long AfterLastLineFeed(int fd, unsigned long long from, unsigned long long to) {
  std::vector<char> piece(1 << 20);
  while (to > from) {
    const unsigned long long start = std::max(from, to - std::min<unsigned long long>(to - from, piece.size()));
    const ssize_t n = pread(fd, piece.data(), static_cast<std::size_t>(to - start), static_cast<off_t>(start));
    if (n <= 0) return 0;
    if (const void* lf = memrchr(piece.data(), '\n', static_cast<std::size_t>(n)))
      return start + static_cast<unsigned long long>(static_cast<const char*>(lf) - piece.data()) + 1;
    to = start;
  }
  return 0;
}

}  // namespace

Growth ReadGrowth(const std::string& path, const TextOrigin& origin, const std::optional<TimeScale>& time,
                  long long rowsHeld, const std::atomic<bool>* stop) {
  Growth g;
  g.origin = origin;
  // Opened without waiting and kept only while regular: the name may now be a link to a
  // device or a FIFO, which would never end or never answer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    g.kind = Growth::Kind::Failed;
    g.error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return g;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    g.kind = Growth::Kind::Failed;
    g.error = "it is no regular file now (a device or a pipe is not followed)";
    return g;
  }
  const auto size = static_cast<unsigned long long>(st.st_size);
  if (static_cast<unsigned long long>(st.st_ino) != origin.inode ||
      static_cast<unsigned long long>(st.st_dev) != origin.device || size < origin.end) {
    ::close(fd);
    return ReadAgain(path, origin, stop);
  }
  // Only ended lines: the last one may still be being written. The line feed is looked for
  // in the bytes not looked at before, a piece at a time.
  const unsigned long long scanFrom = std::max(origin.end, origin.scanned);
  const unsigned long long scanTo = std::min(size, scanFrom + kGrowthPiece);
  const unsigned long long linesEnd = AfterLastLineFeed(fd, scanFrom, scanTo);
  ::close(fd);
  g.origin.scanned = scanTo;
  if (linesEnd == 0) return g;
  // The rows of those lines, read as the first reading read its rows.
  DataFile file;
  file.SetCancelFlag(stop);
  const int timeColumn = time && origin.x >= 0 ? origin.x : -1;
  if (!file.OpenReadPart(path, origin.end, FileLayout{origin.delimiter, origin.decimalComma}, origin.columnCount,
                         timeColumn, time.value_or(TimeScale{}))) {
    g.kind = Growth::Kind::Failed;
    g.error = std::strerror(errno);
    return g;
  }
  file.SetLimit(linesEnd);
  const int k = origin.x < 0 ? 1 : 2;
  const int columns[2] = {origin.x < 0 ? origin.y : origin.x, origin.y};
  std::vector<float> rows(static_cast<std::size_t>(ROWS_PER_BLOCK) * k);
  for (;;) {
    const int n = file.ReadRows(rows.data(), k, columns);
    for (int i = 0; i < n; ++i) {
      // Without an x column, rows count on from 1.
      g.points.push_back(k == 1 ? static_cast<float>(rowsHeld + static_cast<long long>(g.points.size() / 2) + 1)
                                : rows[2 * static_cast<std::size_t>(i)]);
      g.points.push_back(rows[static_cast<std::size_t>(i) * k + (k - 1)]);
    }
    if (file.Cancelled()) {
      g.kind = Growth::Kind::Failed;
      g.error = "stopped";
      g.points.clear();
      return g;
    }
    if (file.EndedBlock()) {
      g.kind = Growth::Kind::Ended;
      return g;
    }
    if (n < ROWS_PER_BLOCK) break;
  }
  g.origin.end = linesEnd;
  g.kind = g.points.empty() ? Growth::Kind::None : Growth::Kind::Appended;
  return g;
}

}  // namespace torven
