// The M4 summary of a view: one GROUP BY on the server, or the same of points held here.
#include "io/ClickHouseSummary.h"

#include <cmath>
#include <cstring>
#include <map>

namespace torven {

namespace {

// The column a value falls in, as the plot truncates device coordinates (toward zero).
long long ColumnOf(double x, const ColumnMapping& m) {
  // The cast cuts toward zero, so column 0 takes values from just above -1 to just below 1. With
  // origin 0, pixels 100, extent 10 and edge 0.5, x = 2 gives 20.5, column 20. SummaryQuery writes
  // the same formula in SQL, so the two must change together.
  return static_cast<long long>((x - m.origin) * m.pixels / m.extent + m.edge);
}

}  // namespace

// Solves the column formula for x at first - 1 and last + 2. The step below first is needed
// because truncation puts values down to -1 in column 0; the one above leaves a spare column.
// Origin 0, pixels 100, extent 10, edge 0 and columns 0 to 99 give -0.1 here and 10.1 in HighX.
double ColumnMapping::LowX() const {
  const double a = origin + (first - 1 - edge) * extent / pixels;
  const double b = origin + (last + 2 - edge) * extent / pixels;
  // With a negative extent the axis runs backwards and b is the lesser end.
  return std::min(a, b);
}

double ColumnMapping::HighX() const {
  const double a = origin + (first - 1 - edge) * extent / pixels;
  const double b = origin + (last + 2 - edge) * extent / pixels;
  return std::max(a, b);
}

std::string SummaryQuery(const ClickHouseSource& source, const ColumnMapping& m) {
  const std::string x = "toFloat64(" + QuotedName(source.x) + ")";
  const std::string y = "toFloat32(" + QuotedName(source.y) + ")";
  const std::string column = "toInt64((" + x + " - " + ExactNumber(m.origin) + ") * " + ExactNumber(m.pixels) +
                             " / " + ExactNumber(m.extent) + " + " + ExactNumber(m.edge) + ")";
  // A coarse cut on x alone, before any grouping; the test on c in the outer query then drops the
  // points of the spare columns.
  std::string where = x + " >= " + ExactNumber(m.LowX()) + " AND " + x + " <= " + ExactNumber(m.HighX()) +
                      " AND isFinite(" + x + ") AND isFinite(" + y + ")";
  // The parentheses keep an OR in the source's condition from undoing the range and finiteness
  // tests joined to it.
  if (!source.where.empty()) where += " AND (" + source.where + ")";
  // RowBinary carries no names or types, so the order and widths of these eight values must match
  // the reads in FetchSummary.
  return "SELECT c, count(), min(yv), max(yv), min(xv), argMin(yv, xv), max(xv), argMax(yv, xv) FROM (SELECT " +
         column + " AS c, " + x + " AS xv, " + y + " AS yv FROM " + QuotedName(source.database) + "." +
         QuotedName(source.table) + " WHERE " + where + ") WHERE c >= " + std::to_string(m.first) +
         " AND c <= " + std::to_string(m.last) + " GROUP BY c ORDER BY c FORMAT RowBinary";
}

SummaryReply FetchSummary(const ClickHouseClient& client, const ClickHouseSource& source,
                          const ColumnMapping& mapping, const std::atomic<bool>* stop) {
  SummaryReply summary;
  const ClickHouseReply reply = client.Query(SummaryQuery(source, mapping), stop);
  if (!reply.ok) {
    summary.error = reply.error;
    return summary;
  }
  RowBinaryReader reader(reply.body);
  // An empty body is a good answer: no points in the view, no columns and no error.
  while (!reader.AtEnd()) {
    ColumnSummary c;
    std::int64_t column = 0;
    std::uint64_t count = 0;
    if (!(reader.Read(column) && reader.Read(count) && reader.Read(c.low) && reader.Read(c.high) &&
          reader.Read(c.firstX) && reader.Read(c.firstY) && reader.Read(c.lastX) && reader.Read(c.lastY))) {
      // Columns read before the bad row are dropped, so an error does not come with half a
      // summary.
      summary.columns.clear();
      summary.error = "ClickHouse at " + client.Host() + ":" + std::to_string(client.Port()) +
                      " answered the summary in a form not asked for";
      return summary;
    }
    c.column = column;
    c.count = count;
    summary.columns.push_back(c);
  }
  return summary;
}

long long CountRows(const ClickHouseClient& client, const ClickHouseSource& source, std::string& error,
                    const std::atomic<bool>* stop) {
  const ClickHouseReply reply = client.Query("SELECT count() FROM " + SourceRows(source) + " FORMAT RowBinary", stop);
  std::uint64_t count = 0;
  RowBinaryReader reader(reply.body);
  // The upper limit keeps the cast to long long positive, so -1 can only mean failure.
  if (!reply.ok || !reader.Read(count) || count > (1ull << 62)) {
    error = reply.ok ? "ClickHouse gave no row count" : reply.error;
    return -1;
  }
  return static_cast<long long>(count);
}

long long FetchPoints(const ClickHouseClient& client, const ClickHouseSource& source, float* points,
                      long long count, std::string& error, const std::atomic<bool>* stop) {
  // Float32 pairs: the answer's bytes are the points themselves, written where they go.
  const std::size_t room = static_cast<std::size_t>(count) * 2 * sizeof(float);
  std::size_t filled = 0;
  // Chunks may end in the middle of a float, so progress is counted in bytes, not points. A chunk
  // that would run past room is refused whole, which keeps filled at or below room and the
  // subtraction from wrapping.
  const auto take = [&](std::string_view bytes) {
    if (bytes.size() > room - filled) return false;
    std::memcpy(reinterpret_cast<char*>(points) + filled, bytes.data(), bytes.size());
    filled += bytes.size();
    return true;
  };
  const ClickHouseReply reply =
      client.Query("SELECT xv, yv FROM " + SourceRows(source) + " ORDER BY xv LIMIT " + std::to_string(count) +
                       " FORMAT RowBinary",
                   take, stop);
  if (!reply.ok) {
    error = reply.error;
    return -1;
  }
  // A point is 8 bytes: 24 bytes are three points, 20 are an error. On failure points may already
  // be partly overwritten.
  if (filled % (2 * sizeof(float)) != 0) {
    error = "ClickHouse answered the points in a form not asked for";
    return -1;
  }
  return static_cast<long long>(filled / (2 * sizeof(float)));
}

bool ListColumns(const ClickHouseClient& client, std::vector<TableColumn>& columns, std::string& error) {
  // The pattern admits a type bare or inside Nullable: Float64 and Nullable(Float64) pass, String
  // and Array(Float64) do not.
  const ClickHouseReply reply = client.Query(
      "SELECT database, table, name, type FROM system.columns WHERE database != 'system' AND "
      "match(type, '^(Nullable[(])?(U?Int[0-9]+|Float(32|64)|Decimal.*|Date|DateTime.*)[)]?$') "
      "ORDER BY database, table FORMAT RowBinary");
  if (!reply.ok) {
    error = reply.error;
    return false;
  }
  RowBinaryReader reader(reply.body);
  // Cleared only once the query succeeded, so a refused query leaves the caller's list as it was.
  columns.clear();
  TableColumn c;
  while (reader.ReadString(c.database) && reader.ReadString(c.table) && reader.ReadString(c.name) &&
         reader.ReadString(c.type))
    columns.push_back(c);
  // The loop ends at the first string that cannot be read; bytes still left then mean a malformed
  // answer, and the rows read so far stay in columns.
  if (!reader.AtEnd()) {
    error = "ClickHouse answered the columns in a form not asked for";
    return false;
  }
  return true;
}

std::vector<ColumnSummary> LocalSummary(const float* points, long long n, const ColumnMapping& m) {
  // The map keeps its keys ascending, which gives the same order as the query's ORDER BY c.
  std::map<long long, ColumnSummary> columns;
  const double low = m.LowX(), high = m.HighX();
  for (long long i = 0; i < n; ++i) {
    const double x = points[2 * i];
    const float y = points[2 * i + 1];
    if (!std::isfinite(x) || !std::isfinite(y) || x < low || x > high) continue;
    const long long column = ColumnOf(x, m);
    if (column < m.first || column > m.last) continue;
    auto [it, fresh] = columns.try_emplace(column);
    ColumnSummary& c = it->second;
    // A new column starts from its first point, not from zeros: with y of 5 and 7, a zero start
    // would leave low at 0. The count starts at 0 because the next line counts this point too.
    if (fresh) c = {column, 0, y, y, x, x, y, y};
    ++c.count;
    c.low = std::min(c.low, y);
    c.high = std::max(c.high, y);
    // The strict comparisons keep the earliest point in the array among equal x, for first and
    // last alike; the server may pick another of them.
    if (x < c.firstX) c.firstX = x, c.firstY = y;
    if (x > c.lastX) c.lastX = x, c.lastY = y;
  }
  std::vector<ColumnSummary> out;
  for (const auto& [column, c] : columns) out.push_back(c);
  return out;
}

}  // namespace torven
