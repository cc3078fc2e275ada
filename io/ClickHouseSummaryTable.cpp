// The summary table of a large ClickHouse table: its name, finding it, making it, and its
// points for a view.
#include "io/ClickHouseSummaryTable.h"

#include <algorithm>
#include <cmath>

#include "io/Sha256.h"

namespace torven {

namespace {

std::string Qualified(const ClickHouseSource& s, const std::string& table) {
  return QuotedName(s.database) + "." + QuotedName(table);
}

}  // namespace

// The line breaks keep the parts apart, so columns "ab" and "c" do not hash like "a" and "bc".
// Twelve hex digits are 48 bits of the hash. Changing anything hashed here gives existing
// summaries a name that FindSummaryTable no longer looks for.
std::string SummaryTableName(const ClickHouseSource& s) {
  const std::string kind = s.time == XTime::None ? "" : s.time == XTime::Seconds ? "\nseconds" : "\ndays";
  return s.table + "_torven_" + Sha256Hex(s.x + "\n" + s.y + "\n" + s.where + kind).substr(0, 12);
}

// Only active parts are summed, since parts already merged into others would be counted twice. The
// source's condition plays no role, and a table without listed parts gives 0, not an error.
long long TableRows(const ClickHouseClient& client, const ClickHouseSource& s, std::string& error,
                    const std::atomic<bool>* stop) {
  const ClickHouseReply reply = client.Query("SELECT toUInt64(sum(rows)) FROM system.parts WHERE active AND database = " +
                                                 QuotedText(s.database) + " AND table = " + QuotedText(s.table) + " FORMAT RowBinary",
                                             stop);
  RowBinaryReader reader(reply.body);
  std::uint64_t rows = 0;
  if (!reply.ok || !reader.Read(rows)) {
    error = reply.ok ? "ClickHouse answered the row count in a form not asked for" : reply.error;
    return -1;
  }
  return static_cast<long long>(rows);
}

// Asks for the name first, so that a missing summary returns nothing with error left untouched,
// while a failed question returns nothing with a reason.
std::optional<SummaryTable> FindSummaryTable(const ClickHouseClient& client, const ClickHouseSource& s,
                                             std::string& error, const std::atomic<bool>* stop) {
  const std::string name = SummaryTableName(s);
  const ClickHouseReply listed = client.Query("SELECT count() FROM system.tables WHERE database = " + QuotedText(s.database) +
                                                  " AND name = " + QuotedText(name) + " FORMAT RowBinary",
                                              stop);
  RowBinaryReader reader(listed.body);
  std::uint64_t found = 0;
  if (!listed.ok || !reader.Read(found)) {
    error = listed.ok ? "ClickHouse answered the table list in a form not asked for" : listed.error;
    return std::nullopt;
  }
  if (found == 0) return std::nullopt;
  // Every row repeats these four values, as MakeSummaryTable writes them, so one row is enough.
  const ClickHouseReply made =
      client.Query("SELECT origin, width, made_from, time_origin FROM " + Qualified(s, name) + " LIMIT 1 FORMAT RowBinary",
                   stop);
  SummaryTable summary{name};
  RowBinaryReader row(made.body);
  // A summary table without rows fails here too, as there is nothing to read. The test written as
  // !(width > 0) also turns away NaN; SummaryRows and SummaryBucketsIn divide by width.
  if (!made.ok ||
      !(row.Read(summary.origin) && row.Read(summary.width) && row.Read(summary.madeFrom) &&
        row.Read(summary.timeOrigin)) ||
      !(summary.width > 0)) {
    error = made.ok ? "the summary table " + name + " is not one this program made" : made.error;
    return std::nullopt;
  }
  return summary;
}

bool MakeSummaryTable(const ClickHouseClient& client, const ClickHouseSource& s, double low, double high,
                      unsigned long long madeFrom, std::string& error, const std::atomic<bool>* stop,
                      long long buckets) {
  const std::string table = Qualified(s, SummaryTableName(s));
  // The last bucket ends just past the greatest x.
  const double width = std::max((high - low) / static_cast<double>(buckets),
                                std::max(std::abs(low), std::abs(high)) * 1e-12 + 1e-300);
  // SummaryRows works out bucket numbers with the same floor, origin and width; a change to one
  // side alone would make views read the wrong buckets.
  const std::string bucket = "toInt64(floor((toFloat64(xv) - " + ExactNumber(low) + ") / " + ExactNumber(width) + "))";
  // Run in this order: the old table must go before CREATE can take its name. The INSERT fills
  // columns by position, so its SELECT list must follow the CREATE list. argMin(xv, yv) is the x
  // where y is lowest, which keeps each extreme a real point of the table.
  const std::string statements[] = {
      "DROP TABLE IF EXISTS " + table,
      "CREATE TABLE " + table +
          " (b Int64, n UInt64, fx Float32, fy Float32, lox Float32, lo Float32, hix Float32, hi Float32, "
          "lx Float32, ly Float32, origin Float64, width Float64, made_from UInt64, time_origin Float64) "
          "ENGINE = MergeTree ORDER BY b",
      "INSERT INTO " + table + " SELECT " + bucket +
          " AS b, count(), argMin(xv, xv), argMin(yv, xv), argMin(xv, yv), min(yv), argMax(xv, yv), max(yv), "
          "argMax(xv, xv), argMax(yv, xv), " +
          ExactNumber(low) + ", " + ExactNumber(width) + ", toUInt64(" + std::to_string(madeFrom) + "), " +
          ExactNumber(s.time == XTime::None ? 0 : s.origin) + " FROM " +
          SourceRows(s) + " GROUP BY b",
  };
  for (const std::string& sql : statements) {
    const ClickHouseReply reply = client.Execute(sql, stop);
    // The reason is saved before the clean-up, whose own result is ignored. The clean-up is sent
    // without stop, so a stop already raised does not hold it back. The older summary is gone by
    // then as well.
    if (!reply.ok) {
      error = reply.error;
      client.Execute("DROP TABLE IF EXISTS " + table);  // no half-made summary is left to be found
      return false;
    }
  }
  return true;
}

// The result is a fraction, not a count of whole buckets: a width of 0.5 and a view from 10 to 110
// give 200.
double SummaryBucketsIn(const SummaryTable& summary, double low, double high) {
  return (high - low) / summary.width;
}

std::string SummaryRows(const ClickHouseSource& s, const SummaryTable& summary, double low, double high) {
  // One bucket more on each side covers rounding at the edges. With origin 0 and width 10, a view
  // from 25 to 47 touches buckets 2 to 4 and asks for 1 to 5.
  const double first = std::floor((low - summary.origin) / summary.width) - 1;
  const double last = std::floor((high - summary.origin) / summary.width) + 1;
  // ARRAY JOIN turns each bucket row into four, walking both arrays in step, so x and y must stand
  // in the same order. The limits of 9e18 lie inside the range of long long, so a view open to
  // infinity on either side still casts to a valid number.
  return "(SELECT px AS xv, py AS yv FROM " + Qualified(s, summary.name) +
         " ARRAY JOIN [fx, lox, hix, lx] AS px, [fy, lo, hi, ly] AS py WHERE b >= " +
         std::to_string(static_cast<long long>(std::max(first, -9e18))) +
         " AND b <= " + std::to_string(static_cast<long long>(std::min(last, 9e18))) + ")";
}

// fx and lx are each bucket's least and greatest x, so their extremes over the buckets are those
// of the rows summarised, and the sum of n is their number. Rows added to the table since are not
// in it.
bool SummaryExtrema(const ClickHouseClient& client, const ClickHouseSource& s, const SummaryTable& summary,
                    float extrema[4], long long& rows, std::string& error, const std::atomic<bool>* stop) {
  const ClickHouseReply reply = client.Query("SELECT min(fx), max(lx), min(lo), max(hi), sum(n) FROM " +
                                                 Qualified(s, summary.name) + " FORMAT RowBinary",
                                             stop);
  return ReadExtrema(reply, extrema, rows, error);
}

// Expects exactly this order of values, which SummaryExtrema's SELECT follows. With a count of 0
// the extrema are not checked and mean nothing, so callers must look at rows first. On failure
// rows keeps its old value, though extrema may be partly written.
bool ReadExtrema(const ClickHouseReply& reply, float extrema[4], long long& rows, std::string& error) {
  RowBinaryReader reader(reply.body);
  std::uint64_t count = 0;
  if (!reply.ok || !(reader.Read(extrema[0]) && reader.Read(extrema[1]) && reader.Read(extrema[2]) &&
                     reader.Read(extrema[3]) && reader.Read(count))) {
    error = reply.ok ? "ClickHouse answered the extrema in a form not asked for" : reply.error;
    return false;
  }
  // The rows are of finite x and y: extrema that are no numbers (a server's fault, or no
  // ClickHouse at all) would label the axes "nan".
  if (count > 0 && !ExtremaAreARange(extrema)) {
    error = "ClickHouse answered extrema that are no finite range";
    return false;
  }
  rows = static_cast<long long>(count);
  return true;
}

bool ExtremaAreARange(const float extrema[4]) {
  // Infinities need this test of their own, as they would pass the comparisons below. Equal ends
  // are a valid range, as for a single point.
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(extrema[k])) return false;
  return extrema[0] <= extrema[1] && extrema[2] <= extrema[3];
}

}  // namespace torven
