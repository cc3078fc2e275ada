// A ClickHouse table as a dataset's points: extrema, and per view the points that draw as
// all of them do.
#include "io/ClickHouseRemote.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace torven {

namespace {

// The device column of x, as the plot finds it: the mapping in double, truncated.
std::string ColumnOf(const ColumnMap& m) {
  return "toInt64((toFloat64(xv) - " + ExactNumber(m.origin) + ") * " + ExactNumber(m.pixels) + " / " + ExactNumber(m.extent) +
         " + " + ExactNumber(m.edge) + ")";
}

void Push(std::vector<float>& points, float x, float y) {
  points.push_back(x);
  points.push_back(y);
}

bool ReadPairs(const ClickHouseReply& reply, std::vector<float>& points, std::string& error) {
  if (!reply.ok) {
    error = reply.error;
    return false;
  }
  if (reply.body.size() % (2 * sizeof(float)) != 0) {
    error = "ClickHouse answered the points in a form not asked for";
    return false;
  }
  const std::size_t n = reply.body.size() / sizeof(float);
  const std::size_t at = points.size();
  points.resize(at + n);
  std::memcpy(points.data() + at, reply.body.data(), reply.body.size());
  return true;
}

}  // namespace

bool LearnXKind(const ClickHouseClient& client, ClickHouseSource& source, std::string& error,
                const std::atomic<bool>* stop) {
  const ClickHouseReply reply = client.Query("SELECT type FROM system.columns WHERE database = " + QuotedText(source.database) +
                                                 " AND table = " + QuotedText(source.table) + " AND name = " + QuotedText(source.x) +
                                                 " FORMAT RowBinary",
                                             stop);
  RowBinaryReader reader(reply.body);
  std::string type;
  if (!reply.ok) {
    error = reply.error;
    return false;
  }
  if (!reader.ReadString(type)) return true;  // no such column: the query for the points says so
  if (type.rfind("Nullable(", 0) == 0) type = type.substr(9);
  if (type.rfind("DateTime", 0) == 0) source.time = XTime::Seconds;
  else if (type.rfind("Date", 0) == 0) source.time = XTime::Days;
  return true;
}

bool LearnTimeOrigin(const ClickHouseClient& client, ClickHouseSource& source, std::string& error,
                     const std::atomic<bool>* stop) {
  const ClickHouseReply reply = client.Query(
      "SELECT min(" + SecondsOf(source) + ") FROM " + QuotedName(source.database) + "." + QuotedName(source.table) +
          (source.where.empty() ? "" : " WHERE (" + source.where + ")") + " FORMAT RowBinary",
      stop);
  RowBinaryReader reader(reply.body);
  double origin = 0;
  if (!reply.ok || !reader.Read(origin) || !std::isfinite(origin)) {
    error = reply.ok ? "ClickHouse answered the first time in a form not asked for" : reply.error;
    return false;
  }
  source.origin = origin;
  return true;
}

ClickHouseRemote::ClickHouseRemote(ClickHouseSource source, std::string url, double timeoutSeconds)
    : m_source(std::move(source)), m_url(std::move(url)), m_client(m_source.host, m_source.port, timeoutSeconds) {}

ClickHouseRemote::~ClickHouseRemote() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
    m_ready = nullptr;
    m_stopMaking = true;
  }
  m_wake.notify_all();
  if (m_maker.joinable()) m_maker.join();
}

void ClickHouseRemote::UseSummary(const SummaryTable& summary) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_summary = summary;
  m_cache.clear();
}

std::optional<SummaryTable> ClickHouseRemote::Summary() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_summary;
}

bool ClickHouseRemote::Extrema(float extrema[4], long long& rows, std::string& error, const std::atomic<bool>* stop,
                               double patience) {
  if (const std::optional<SummaryTable> summary = Summary()) {
    if (!SummaryExtrema(m_client, m_source, *summary, extrema, rows, error, stop)) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_extent[0] = extrema[0];
    m_extent[1] = extrema[1];
    m_rows = rows;
    return true;
  }
  const ClickHouseClient patient(m_source.host, m_source.port, patience > 0 ? patience : 30);
  const ClickHouseReply reply =
      (patience > 0 ? patient : m_client)
          .Query("SELECT min(xv), max(xv), min(yv), max(yv), count() FROM " + SourceRows(m_source) + " FORMAT RowBinary",
                 stop);
  if (!ReadExtrema(reply, extrema, rows, error)) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_rows = rows;
  m_extent[0] = extrema[0];
  m_extent[1] = extrema[1];
  return true;
}

bool ClickHouseRemote::Grow(float after, float extrema[4], long long& added, std::string& error,
                            const std::atomic<bool>* stop) {
  const ClickHouseReply reply =
      m_client.Query("SELECT count(), min(xv), max(xv), min(yv), max(yv) FROM " + SourceRows(m_source, after) +
                         " WHERE xv > " + ExactNumber(after) + " FORMAT RowBinary",
                     stop);
  RowBinaryReader reader(reply.body);
  std::uint64_t count = 0;
  float found[4] = {};
  if (!reply.ok || !(reader.Read(count) && reader.Read(found[0]) && reader.Read(found[1]) && reader.Read(found[2]) &&
                     reader.Read(found[3]))) {
    error = reply.ok ? "ClickHouse answered the new rows in a form not asked for" : reply.error;
    return false;
  }
  if (count > 0 && !ExtremaAreARange(found)) {
    error = "ClickHouse answered extrema of the new rows that are no finite range";
    return false;
  }
  added = static_cast<long long>(count);
  if (count == 0) return true;
  for (int k = 0; k < 4; ++k) extrema[k] = k % 2 ? std::max(extrema[k], found[k]) : std::min(extrema[k], found[k]);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_cache.clear();
  m_extent[0] = std::min(m_extent[0], static_cast<double>(found[0]));
  m_extent[1] = std::max(m_extent[1], static_cast<double>(found[1]));
  m_rows += added;
  return true;
}

bool ClickHouseRemote::NthLastX(long long n, float& x, std::string& error, const std::atomic<bool>* stop) {
  // Looked for among the rows of the last n times the width they would have if even.
  double low = 0, high = 0;
  long long rows = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    low = m_extent[0];
    high = m_extent[1];
    rows = std::max<long long>(m_rows, 1);
  }
  const double width = (high - low) / static_cast<double>(rows) * static_cast<double>(n);
  for (double reach = width * 4;; reach *= 64) {
    const bool all = !(high - reach > low);
    const ClickHouseReply reply = m_client.Query(
        "SELECT xv FROM " + SourceRows(m_source, all ? -INFINITY : high - reach) + " ORDER BY xv DESC LIMIT 1 OFFSET " +
            std::to_string(std::max<long long>(n - 1, 0)) + " FORMAT RowBinary",
        stop);
    if (!reply.ok) {
      error = reply.error;
      return false;
    }
    RowBinaryReader reader(reply.body);
    if (reader.Read(x)) return true;
    if (all) {
      x = static_cast<float>(low);  // fewer rows than n: from the first
      return true;
    }
  }
}

std::string ClickHouseRemote::LastError() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastError;
}

bool ClickHouseRemote::Seen(const ColumnMap& map, std::vector<float>& points) const {
  for (const auto& [seen, made] : m_cache)
    if (seen == map) {
      points = made;
      return true;
    }
  return false;
}

void ClickHouseRemote::Keep(const ColumnMap& map, bool made, const std::vector<float>& points,
                            const std::string& error) {
  m_lastError = made ? "" : error;
  if (!made) return;
  // The newest view stays last: it stands in while the next one is made.
  for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
    if (it->first == map) {
      m_cache.erase(it);
      break;
    }
  if (m_cache.size() >= 16) m_cache.erase(m_cache.begin());
  m_cache.emplace_back(map, points);
}

bool ClickHouseRemote::ViewPoints(const ColumnMap& map, std::vector<float>& points, std::string& error) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Seen(map, points)) return true;
  }
  points.clear();
  const bool made = Make(map, points, error);
  std::lock_guard<std::mutex> lock(m_mutex);
  Keep(map, made, points, error);
  return made;
}

bool ClickHouseRemote::AskView(const ColumnMap& map, std::vector<float>& points, std::function<void()> ready) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (Seen(map, points)) return true;
  points = m_cache.empty() ? std::vector<float>() : m_cache.back().second;
  m_ready = std::move(ready);
  if (m_making == map) {
    m_asked.reset();  // the one being made is the one wanted
    return false;
  }
  m_asked = map;
  if (m_making) m_stopMaking = true;  // a newer view: the older one is not waited for
  if (!m_maker.joinable()) m_maker = std::thread([this] { MakeAsked(); });
  lock.unlock();
  m_wake.notify_all();
  return false;
}

bool ClickHouseRemote::Asking() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_asked || m_making;
}

void ClickHouseRemote::StopAsking() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_asked.reset();
  if (m_making) m_stopMaking = true;
}

void ClickHouseRemote::MakeAsked() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_quit || m_asked; });
    if (m_quit) return;
    const ColumnMap map = *m_asked;
    m_asked.reset();
    m_making = map;
    m_stopMaking = false;
    lock.unlock();
    std::vector<float> points;
    std::string error;
    const bool made = Make(map, points, error, &m_stopMaking);
    lock.lock();
    m_making.reset();
    if (m_stopMaking && !made) continue;  // stopped: a newer view, Esc or the end
    Keep(map, made, points, error);
    if (m_ready && !m_asked) m_ready();
  }
}

bool ClickHouseRemote::Neighbour(const ColumnMap& map, bool after, float& x, float& y, bool& found,
                                 std::string& error, const std::atomic<bool>* stop) const {
  // The nearest row on that side, looked for in ranges that grow 64-fold from a 4096th of
  // the view's width (the primary key keeps each small: the server reads every row of a
  // range to find its last), at last in all the rest.
  const double a = map.low, b = map.high;
  const double width = std::max(static_cast<double>(b) - a, 1e-30 + std::abs(static_cast<double>(b)) * 1e-6);
  const std::string test = after ? "xv > " + ExactNumber(b) : "xv < " + ExactNumber(a);
  double extent[2];
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    extent[0] = m_extent[0];
    extent[1] = m_extent[1];
  }
  double reach = width / 4096;
  for (int tries = 0;; ++tries, reach *= 64) {
    const bool all = tries >= 10 || !std::isfinite(reach) ||
                     (after ? b + reach >= extent[1] : a - reach <= extent[0]);
    const std::string rows = after ? SourceRows(m_source, b, all ? INFINITY : b + reach, false)
                                   : SourceRows(m_source, all ? -INFINITY : a - reach, a, false);
    const ClickHouseReply reply =
        m_client.Query("SELECT xv, yv FROM " + rows + " WHERE " + test + " ORDER BY xv " + (after ? "" : "DESC") +
                       " LIMIT 1 FORMAT RowBinary",
                       stop);
    if (!reply.ok) {
      error = reply.error;
      return false;
    }
    RowBinaryReader reader(reply.body);
    found = reader.Read(x) && reader.Read(y);
    if (found || all) return true;
  }
}

bool ClickHouseRemote::Make(const ColumnMap& map, std::vector<float>& points, std::string& error,
                            const std::atomic<bool>* stop) const {
  // A view that spans many buckets of the summary a pixel column is drawn from its points (a
  // column's line then ends within a sixteenth of a column of where its points put it).
  const std::optional<SummaryTable> summary = Summary();
  const bool wide = summary && map.columns && SummaryBucketsIn(*summary, map.low, map.high) >= 16.0 * map.width;
  const std::string rows = wide ? SummaryRows(m_source, *summary, map.low, map.high)
                                : SourceRows(m_source, map.low, map.high, false);
  const std::string a = ExactNumber(map.low), b = ExactNumber(map.high);
  const std::string inView = "xv >= " + a + " AND xv <= " + b;
  // How many points are in view, and the last one before it and the first one after it.
  const ClickHouseReply counted = m_client.Query("SELECT count() FROM " + rows + " WHERE " + inView + " FORMAT RowBinary", stop);
  std::uint64_t count = 0;
  RowBinaryReader reader(counted.body);
  if (!counted.ok || !reader.Read(count)) {
    error = counted.ok ? "ClickHouse answered the view in a form not asked for" : counted.error;
    return false;
  }
  float prevX = 0, prevY = 0, nextX = 0, nextY = 0;
  bool before = false, after = false;
  if (!Neighbour(map, false, prevX, prevY, before, error, stop) ||
      !Neighbour(map, true, nextX, nextY, after, error, stop))
    return false;
  // Nothing in view and the data all on one side of it: nothing to draw, as for points here.
  if (count == 0 && (!before || !after)) return true;
  if (before) Push(points, prevX, prevY);
  const unsigned long long drawn = count + (before > 0) + (after > 0);
  if (!map.columns || drawn <= 2ull * static_cast<unsigned long long>(std::max(map.width, 0))) {
    // Few points: the points themselves.
    if (count > 0 && !ReadPairs(m_client.Query("SELECT xv, yv FROM " + rows + " WHERE " + inView +
                                                " ORDER BY xv FORMAT RowBinary",
                                                stop),
                                points, error))
      return false;
  } else {
    // Per column the first, lowest, highest and last point; the column of the last point
    // drawn is drawn point by point, and so is a column with a y that is not finite (or not
    // positive on a log axis: the line breaks there), so their points come as they are.
    const std::string column = ColumnOf(map);
    const ClickHouseReply summary = m_client.Query(
        "SELECT c, count(), min(yv), max(yv), argMin(xv, xv), argMin(yv, xv), argMax(xv, xv), argMax(yv, xv), "
        "countIf(NOT isFinite(yv)" + std::string(map.logY ? " OR yv <= 0" : "") + ") FROM (SELECT " + column + " AS c, xv, yv FROM " + rows + " WHERE " + inView +
        ") GROUP BY c ORDER BY c FORMAT RowBinary",
        stop);
    RowBinaryReader columns(summary.body);
    struct Column {
      std::int64_t c;
      std::uint64_t n;
      float low, high, firstX, firstY, lastX, lastY;
      std::uint64_t broken;
    };
    std::vector<Column> all;
    Column k{};
    while (summary.ok && columns.Read(k.c) && columns.Read(k.n) && columns.Read(k.low) && columns.Read(k.high) &&
           columns.Read(k.firstX) && columns.Read(k.firstY) && columns.Read(k.lastX) && columns.Read(k.lastY) &&
           columns.Read(k.broken))
      all.push_back(k);
    if (!summary.ok || !columns.AtEnd() || all.empty()) {
      error = summary.ok ? "ClickHouse answered the summary in a form not asked for" : summary.error;
      return false;
    }
    // The last point drawn: the one after the view, or the view's last.
    const double lastDrawn = after ? nextX : all.back().lastX;
    const std::int64_t finalColumn =
        static_cast<std::int64_t>((lastDrawn - map.origin) * map.pixels / map.extent + map.edge);
    for (const Column& col : all) {
      if (col.c == finalColumn || col.broken > 0) {
        if (!ReadPairs(m_client.Query("SELECT xv, yv FROM " + rows + " WHERE " + inView + " AND " + column +
                                      " = " + std::to_string(col.c) + " ORDER BY xv FORMAT RowBinary",
                                      stop),
                       points, error))
          return false;
        continue;
      }
      Push(points, col.firstX, col.firstY);
      if (col.n == 1) continue;
      Push(points, col.firstX, col.low);
      Push(points, col.firstX, col.high);
      Push(points, col.lastX, col.lastY);
    }
  }
  if (after) Push(points, nextX, nextY);
  return true;
}

}  // namespace torven
