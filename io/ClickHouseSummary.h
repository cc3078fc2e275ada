// The drawing summary of a remote table's points in a view: per pixel column the count, the
// least and greatest y, and the first and last point in x order (the M4 aggregation), made
// by the server in one GROUP BY of the column index.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "io/ClickHouseClient.h"

namespace torven {

// How x values fall into pixel columns: column = floor((x − origin) · pixels / extent + edge),
// in double, as the plot maps x to a device coordinate; the columns first … last are asked.
struct ColumnMapping {
  double origin = 0, pixels = 1, extent = 1, edge = 0;
  int first = 0, last = 0;
  // The x range whose points fall into those columns (a little wider: the server's own
  // test of each point's column decides).
  double LowX() const;
  double HighX() const;
};

struct ColumnSummary {
  long long column = 0;
  unsigned long long count = 0;
  float low = 0, high = 0;            // least and greatest y
  double firstX = 0, lastX = 0;       // the first and last point by x
  float firstY = 0, lastY = 0;
};

// The SQL that makes the summary: its answer is RowBinary rows of column (Int64), count
// (UInt64), low, high (Float32), firstX (Float64), firstY (Float32), lastX (Float64), lastY
// (Float32), in column order. Points whose x or y is not finite are left out.
std::string SummaryQuery(const ClickHouseSource& source, const ColumnMapping& mapping);

struct SummaryReply {
  std::vector<ColumnSummary> columns;
  std::string error;  // "" when the summary came
};
SummaryReply FetchSummary(const ClickHouseClient& client, const ClickHouseSource& source,
                          const ColumnMapping& mapping, const std::atomic<bool>* stop = nullptr);

// How many rows of the source there are (SourceRows); -1 and the
// reason in error when the server does not say.
long long CountRows(const ClickHouseClient& client, const ClickHouseSource& source, std::string& error,
                    const std::atomic<bool>* stop = nullptr);
// Every row's x and y (finite ones, in x order) as float pairs straight into points, which
// holds room for count rows; the rows read, or -1 and the reason in error (a table that grew
// since it was counted gives its first count rows).
long long FetchPoints(const ClickHouseClient& client, const ClickHouseSource& source, float* points,
                      long long count, std::string& error, const std::atomic<bool>* stop = nullptr);

// A column a dataset can be drawn from (numbers, dates and times) of a table on the server.
struct TableColumn {
  std::string database, table, name, type;
};
// Every such column of every table but the server's own (system), by database and table;
// false with the reason in error.
bool ListColumns(const ClickHouseClient& client, std::vector<TableColumn>& columns, std::string& error);

// The same summary of points held here (x, y pairs), for comparison and for tests.
std::vector<ColumnSummary> LocalSummary(const float* points, long long n, const ColumnMapping& mapping);

}  // namespace torven
