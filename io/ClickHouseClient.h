// A ClickHouse server reached over its HTTP interface (libcurl): where a remote dataset is
// (clickhouse://HOST:PORT/DB.TABLE?x=COL&y=COL&where=EXPR), read-only queries with a time
// limit and a way to stop them, and their RowBinary answers read into plain values.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torven {

// How x is read: a number, or a time (seconds since 1970: DateTime, DateTime64, or numbers
// chosen as such; or days: Date).
enum class XTime { None, Seconds, Days };

// A table's x and y columns on a server, and the rows to take (a WHERE condition, "" for all).
struct ClickHouseSource {
  std::string host;
  int port = 8123;
  std::string database = "default";
  std::string table;
  std::string x, y;
  std::string where;
  XTime time = XTime::None;
  double origin = 0;  // a time's x is seconds after this (since 1970)
};

// The source a clickhouse:// URL names; nothing, with the reason in error, when it names
// none. Names of databases, tables and columns are letters, digits and "_" (quoted in every
// query); the host is a name or an address; parameters are percent-decoded; time=1 reads x
// as seconds since 1970.
std::optional<ClickHouseSource> ParseClickHouseUrl(const std::string& url, std::string& error);
// A time x column's values as seconds since 1970 (Float64), as SQL.
std::string SecondsOf(const ClickHouseSource& source);
// A text as a string literal: 'text', with ' and \ escaped.
std::string QuotedText(const std::string& text);
// x as the dataset holds it (Float32; a time as seconds after the origin), as SQL.
std::string XOf(const ClickHouseSource& source);
// The text with every byte but letters, digits and -._~ written %XX, as an address's
// parameter holds it (ParseClickHouseUrl decodes it).
std::string PercentEncoded(const std::string& text);
// A name as a quoted identifier: `name`, with ` and \ escaped.
std::string QuotedName(const std::string& name);
// The rows of a source as the dataset holds them, as a subquery of xv and yv: x and y as
// floats, both finite (x alone when finiteY is false: a y that is not finite breaks the line
// drawn), the source's WHERE; with a range of x (infinite ends for none) on the table's own
// column, which its primary key can prune by, a little wider than the floats it is for.
std::string SourceRows(const ClickHouseSource& source, double low = -INFINITY, double high = INFINITY,
                       bool finiteY = true);
// A number as an SQL expression the server reads back to the same bits (its bytes,
// reinterpreted): no decimal text to round on the way.
std::string ExactNumber(double value);

// The answer of a query: its bytes, or what went wrong (the server's own message when it
// refused the query).
struct ClickHouseReply {
  bool ok = false;
  std::string body;
  std::string error;
};

class ClickHouseClient {
 public:
  ClickHouseClient(std::string host, int port, double timeoutSeconds = 30);
  // Runs sql read-only (the server refuses any change); stop (when given) ends it early.
  ClickHouseReply Query(const std::string& sql, const std::atomic<bool>* stop = nullptr) const;
  // The same with the answer's bytes handed to take as they come (the reply's body stays
  // empty); take returns false to stop.
  ClickHouseReply Query(const std::string& sql, const std::function<bool(std::string_view)>& take,
                        const std::atomic<bool>* stop = nullptr) const;
  // The same for a statement that may write (a summary table made with the user's consent).
  ClickHouseReply Execute(const std::string& sql, const std::atomic<bool>* stop = nullptr) const;
  const std::string& Host() const { return m_host; }
  int Port() const { return m_port; }
  // The most bytes an answer collected whole may have (what a view or a table's description
  // can hold); a longer one is refused unread. A refusal's message keeps its first
  // kErrorTextMax bytes and the transfer ends there.
  void SetReplyLimit(std::size_t bytes) { m_replyLimit = bytes; }
  static constexpr std::size_t kErrorTextMax = 4096;

 private:
  ClickHouseReply Post(const std::string& sql, bool readOnly, const std::function<bool(std::string_view)>* take,
                       const std::atomic<bool>* stop) const;
  std::string m_host;
  int m_port;
  double m_timeout;
  std::size_t m_replyLimit = std::size_t(256) << 20;
};

// Values read one after another from RowBinary bytes, little-endian; false once the bytes
// run out (every later read is false too).
class RowBinaryReader {
 public:
  explicit RowBinaryReader(std::string_view bytes) : m_bytes(bytes) {}
  bool AtEnd() const { return m_at >= m_bytes.size(); }
  bool Ok() const { return m_ok; }
  template <class T>
  bool Read(T& value);
  // A String: its length as a LEB128 number, then its bytes.
  bool ReadString(std::string& value);

 private:
  std::string_view m_bytes;
  std::size_t m_at = 0;
  bool m_ok = true;
};

template <class T>
bool RowBinaryReader::Read(T& value) {
  if (!m_ok || m_bytes.size() - m_at < sizeof(T)) return m_ok = false;
  std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));  // this machine is little-endian too
  m_at += sizeof(T);
  return true;
}

}  // namespace torven
