// Reading what a text data file gained.
#include "io/GrowingFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "data/Workspace.h"
#include "io/DataImport.h"
#include "io/ParseLine.h"
#include "io/ReadingRules.h"

namespace torven {

namespace {

// The whole file read again with the columns and layout it was read with.
Growth ReadAgain(const std::string& path, const TextOrigin& origin) {
  Growth g;
  Workspace scratch;
  ImportControl control;
  control.layout = FileLayout{origin.delimiter, origin.decimalComma};
  control.columns = origin.x < 0 ? std::vector<int>{-1, origin.y} : std::vector<int>{origin.x, origin.y};
  std::string name = path;
  const ImportResult r = ImportDataFile(scratch, name, {}, control);
  if (!r.Ok() || r.made.empty()) {
    g.kind = Growth::Kind::Failed;
    g.error = r.message.empty() ? "no line of numbers in it now" : r.message;
    return g;
  }
  const Dataset& d = *r.made.back();
  g.kind = Growth::Kind::Restarted;
  g.points.assign(d.GetPoints(), d.GetPoints() + 2 * static_cast<std::size_t>(d.GetPointCount()));
  g.time = d.XTime();
  g.origin = d.ReadFromText().value_or(origin);
  return g;
}

}  // namespace

Growth ReadGrowth(const std::string& path, const TextOrigin& origin, const std::optional<TimeScale>& time,
                  long long rowsHeld) {
  Growth g;
  g.origin = origin;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    g.kind = Growth::Kind::Failed;
    g.error = std::strerror(errno);
    return g;
  }
  const auto size = static_cast<unsigned long long>(st.st_size);
  if (static_cast<unsigned long long>(st.st_ino) != origin.inode ||
      static_cast<unsigned long long>(st.st_dev) != origin.device || size < origin.end)
    return ReadAgain(path, origin);
  if (size == origin.end) return g;
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(origin.end));
  std::string bytes(size - origin.end, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // Only ended lines: the last one may still be being written.
  const std::size_t ended = bytes.rfind('\n');
  if (ended == std::string::npos) return g;
  const FileLayout layout{origin.delimiter, origin.decimalComma};
  float values[PARSE_MAX_VALUES];
  double times[PARSE_MAX_VALUES];
  const int needed = std::max(origin.x, origin.y) + 1;
  std::size_t at = 0;
  while (at <= ended) {
    const std::size_t next = bytes.find('\n', at);
    std::string_view line(bytes.data() + at, next - at);
    at = next + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (ClassifyLine(line) != LineKind::Other || IsBlank(line)) continue;
    if (ReadDataLine(line, layout, values, origin.columnCount, nullptr, times) < needed) continue;
    float x = 0;
    if (origin.x < 0) x = static_cast<float>(rowsHeld + static_cast<long long>(g.points.size() / 2) + 1);  // rows count from 1
    else if (time) x = static_cast<float>(times[origin.x] - time->origin);
    else x = values[origin.x];
    g.points.push_back(x);
    g.points.push_back(values[origin.y]);
  }
  g.origin.end = origin.end + ended + 1;
  g.kind = g.points.empty() ? Growth::Kind::None : Growth::Kind::Appended;
  return g;
}

}  // namespace torven
