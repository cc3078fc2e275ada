// A summary table kept in the server beside a large table, so that wide views need not read
// every row: the x range cut into fixed buckets, and per bucket its row count and four points
// (the first, the lowest, the highest and the last), made once by one INSERT … SELECT with the
// user's consent and found again by its name on the next open.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "io/ClickHouseClient.h"

namespace torven {

// Buckets in a summary table: a view that spans many of them per pixel column is drawn
// from their points.
constexpr long long kSummaryBuckets = 1 << 20;

struct SummaryTable {
  std::string name;           // in the source's database
  double origin = 0;          // bucket b holds x in [origin + b·width, origin + (b+1)·width)
  double width = 1;
  unsigned long long madeFrom = 0;  // the table's rows when it was made (for a table without WHERE)
  double timeOrigin = 0;            // of a time x: its x are seconds after this
};

// The summary's name for a source: TABLE_torven_ and a hash of its columns, condition and
// whether x is time.
std::string SummaryTableName(const ClickHouseSource& source);
// The rows the table holds now, as its parts say (no scan); -1 with the reason in error.
long long TableRows(const ClickHouseClient& client, const ClickHouseSource& source, std::string& error,
                    const std::atomic<bool>* stop = nullptr);
// The source's summary table when the server has one; nothing when it has none or the
// question failed (error says why).
std::optional<SummaryTable> FindSummaryTable(const ClickHouseClient& client, const ClickHouseSource& source,
                                             std::string& error, const std::atomic<bool>* stop = nullptr);
// Makes the summary table (an older one of the same name is replaced) of the rows, their x
// from low to high cut into buckets (a time's x after the source's origin, which it keeps);
// false with the server's reason.
bool MakeSummaryTable(const ClickHouseClient& client, const ClickHouseSource& source, double low, double high,
                      unsigned long long madeFrom, std::string& error, const std::atomic<bool>* stop = nullptr,
                      long long buckets = kSummaryBuckets);
// The summary's points of the buckets that reach into [low, high], as a subquery of xv and
// yv as SourceRows gives (a bucket of one point gives it four times).
std::string SummaryRows(const ClickHouseSource& source, const SummaryTable& summary, double low, double high);
// The extrema and row count the summary holds (as ClickHouseRemote::Extrema); false with the reason.
bool SummaryExtrema(const ClickHouseClient& client, const ClickHouseSource& source, const SummaryTable& summary,
                    float extrema[4], long long& rows, std::string& error, const std::atomic<bool>* stop = nullptr);
// An answer of least x, greatest x, least y, greatest y (Float32) and a count (UInt64) read;
// false with the reason (the server's, or the answer's form).
bool ReadExtrema(const ClickHouseReply& reply, float extrema[4], long long& rows, std::string& error);
// Whether least x ≤ greatest x and least y ≤ greatest y, all finite.
bool ExtremaAreARange(const float extrema[4]);
// How many buckets a view of x from low to high spans.
double SummaryBucketsIn(const SummaryTable& summary, double low, double high);

}  // namespace torven
