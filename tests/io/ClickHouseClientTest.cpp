// The ClickHouse client against a private server: addresses, answers read from RowBinary,
// and every way a query can fail, each said in words.
#include "io/ClickHouseClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ClickHouseServer.h"
#include "io/ClickHouseRemote.h"
#include "io/ClickHouseSummary.h"
#include "io/ClickHouseSummaryTable.h"

using namespace torven;

TEST(ClickHouseUrl, WhatAnAddressNamesAndWhyOneIsRefused) {
  std::string error;
  const auto source = ParseClickHouseUrl("clickhouse://db.lab:9123/runs.det_7?x=t&y=volts&where=run%3D3+AND+ok", error);
  ASSERT_TRUE(source) << error;
  EXPECT_EQ(source->host, "db.lab");
  EXPECT_EQ(source->port, 9123);
  EXPECT_EQ(source->database, "runs");
  EXPECT_EQ(source->table, "det_7");
  EXPECT_EQ(source->x, "t");
  EXPECT_EQ(source->y, "volts");
  EXPECT_EQ(source->where, "run=3 AND ok");
  EXPECT_EQ(source->time, XTime::None);
  EXPECT_EQ(ParseClickHouseUrl("clickhouse://h/t?x=s&y=v&time=1", error)->time, XTime::Seconds);
  const auto plain = ParseClickHouseUrl("clickhouse://127.0.0.1/signal", error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->port, 8123);
  EXPECT_EQ(plain->database, "default");

  const std::pair<const char*, const char*> refused[] = {
      {"http://h/t", "not a clickhouse:// address"},
      {"clickhouse://h", "no DATABASE.TABLE after the host"},
      {"clickhouse://h:0/t", "the port \"0\" is no number from 1 to 65535"},
      {"clickhouse://h:99999/t", "the port \"99999\" is no number from 1 to 65535"},
      {"clickhouse://h/d.t;DROP", "\"d.t;DROP\" is no DATABASE.TABLE of letters, digits and _"},
      {"clickhouse://h/t?x=a`b", "the column \"a`b\" is no name of letters, digits and _"},
      {"clickhouse://h/t?z=1", "unknown parameter \"z\" (x, y, where and time are known)"},
      {"clickhouse://h/t?time=yes", "time is 1 (x holds seconds since 1970) or 0"},
      {"clickhouse://h/t?where=%4", "the value of where has a broken %-escape"},
      {"clickhouse://a b/t", "the host \"a b\" is no host name or address"},
      // A login is refused without being shown.
      {"clickhouse://alice:s3cret@db.lab:9000/t", "a user name or password does not belong in the address (\u2026@db.lab:9000)"},
  };
  for (const auto& [url, why] : refused) {
    EXPECT_FALSE(ParseClickHouseUrl(url, error)) << url;
    EXPECT_EQ(error, why) << url;
  }
  EXPECT_EQ(QuotedName("a`b\\c"), "`a\\`b\\\\c`");
  // IPv6: a bare address has no port; a bracketed one may.
  const auto bare = ParseClickHouseUrl("clickhouse://::1/t", error);
  ASSERT_TRUE(bare) << error;
  EXPECT_EQ(bare->host, "::1");
  EXPECT_EQ(bare->port, 8123);
  const auto bracketed = ParseClickHouseUrl("clickhouse://[::1]:9000/t", error);
  ASSERT_TRUE(bracketed) << error;
  EXPECT_EQ(bracketed->host, "[::1]");
  EXPECT_EQ(bracketed->port, 9000);
}

TEST(ClickHouseClient, AnswersAndEveryWayAQueryFails) {
  ClickHouseServer server({"CREATE TABLE default.signal (t Float64, y Float32) ENGINE = MergeTree ORDER BY t",
                           "INSERT INTO default.signal VALUES (0.5, -1.25), (1.5, 2.5)"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const ClickHouseClient client = server.Client(1);

  const ClickHouseReply rows = client.Query("SELECT t, y, toString(t) FROM default.signal ORDER BY t FORMAT RowBinary");
  ASSERT_TRUE(rows.ok) << rows.error;
  RowBinaryReader reader(rows.body);
  double t = 0;
  float y = 0;
  std::string text;
  ASSERT_TRUE(reader.Read(t) && reader.Read(y) && reader.ReadString(text));
  EXPECT_EQ(t, 0.5);
  EXPECT_EQ(y, -1.25f);
  EXPECT_EQ(text, "0.5");
  ASSERT_TRUE(reader.Read(t) && reader.Read(y) && reader.ReadString(text));
  EXPECT_EQ(y, 2.5f);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.Read(t));  // past the end: false, and stays so

  const std::string where = "127.0.0.1:" + std::to_string(server.HttpPort());
  // A query is read-only: the server refuses a change and says why.
  const ClickHouseReply write = client.Query("DROP TABLE default.signal");
  EXPECT_FALSE(write.ok);
  EXPECT_EQ(write.error.rfind("ClickHouse at " + where + " refused the query: Code: 164", 0), 0u) << write.error;
  const ClickHouseReply wrong = client.Query("SELECT nothing FROM default.signal");
  EXPECT_EQ(wrong.error.rfind("ClickHouse at " + where + " refused the query: Code: 47", 0), 0u) << wrong.error;
  // Too slow: the time limit ends it.
  const ClickHouseReply slow = client.Query("SELECT sleep(3)");
  EXPECT_FALSE(slow.ok);
  EXPECT_EQ(slow.error.find("ClickHouse at " + where), 0u) << slow.error;
  // Stopped by the user.
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  const ClickHouseClient patient("127.0.0.1", server.HttpPort(), 30);
  const ClickHouseReply stopped = patient.Query("SELECT sleep(3)", &stop);
  stopper.join();
  EXPECT_EQ(stopped.error, "stopped");
  // Nobody there.
  const int nobody = ClickHouseServer::FreePort();
  const ClickHouseReply unreachable = ClickHouseClient("127.0.0.1", nobody, 2).Query("SELECT 1");
  EXPECT_EQ(unreachable.error, "ClickHouse at 127.0.0.1:" + std::to_string(nobody) +
                                   " cannot be reached: Couldn't connect to server");
}

// The server's summary of a view is the one made here of the same points, column for column:
// the column of every point is found the same way on both sides.
TEST(ClickHouseSummary, TheServersSummaryIsTheLocalOne) {
  ClickHouseServer server({"CREATE TABLE default.wave (t Float32, v Float32, run UInt8) ENGINE = MergeTree ORDER BY t",
                           "INSERT INTO default.wave SELECT toFloat32(number / 997), "
                           "toFloat32(sin(number / 50) + (number % 7) / 100), number % 3 FROM numbers(200000)"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const ClickHouseClient client = server.Client(30);
  const ClickHouseReply all = client.Query("SELECT t, v FROM default.wave WHERE run != 1 ORDER BY t FORMAT RowBinary");
  ASSERT_TRUE(all.ok) << all.error;
  std::vector<float> points;
  RowBinaryReader reader(all.body);
  for (float value; reader.Read(value);) points.push_back(value);
  ASSERT_EQ(points.size() % 2, 0u);

  std::string error;
  const auto source = ParseClickHouseUrl("clickhouse://127.0.0.1/default.wave?x=t&y=v&where=run+!%3D+1", error);
  ASSERT_TRUE(source) << error;
  // Views as the plot maps them: whole, zoomed to a fraction of a column per point, and
  // one whose edges fall between points.
  const ColumnMapping views[] = {
      {0, 640, 200000.0 / 997, 10, 10, 650},
      {37.25, 1000, 0.5, 0, 0, 999},
      {100.123456789, 333, 3.14159, 7.5, 7, 340},
  };
  for (const ColumnMapping& view : views) {
    const SummaryReply remote = FetchSummary(client, *source, view);
    ASSERT_EQ(remote.error, "");
    const std::vector<ColumnSummary> local = LocalSummary(points.data(), points.size() / 2, view);
    ASSERT_EQ(remote.columns.size(), local.size()) << view.origin;
    ASSERT_FALSE(local.empty());
    for (std::size_t i = 0; i < local.size(); ++i) {
      const ColumnSummary &a = remote.columns[i], &b = local[i];
      EXPECT_TRUE(a.column == b.column && a.count == b.count && a.low == b.low && a.high == b.high &&
                  a.firstX == b.firstX && a.firstY == b.firstY && a.lastX == b.lastX && a.lastY == b.lastY)
          << "column " << b.column << " of the view at " << view.origin;
    }
  }
}

// Views asked for beside the window: the one asked comes once and is then at hand; a newer
// view replaces one being made; Esc stops it and nothing comes.
TEST(ClickHouseRemote, AViewAskedBesideTheCallerComesAndANewerOneOrEscEndsTheOlder) {
  // Each row read sleeps 5 ms on the server: a view of all 400 takes about 2 s, one of a few
  // (read in granules of 8 rows) little.
  ClickHouseServer server({"CREATE TABLE default.slow (t Float64, y Float32) ENGINE = MergeTree ORDER BY t "
                           "SETTINGS index_granularity = 8",
                           "INSERT INTO default.slow SELECT number, number % 7 FROM system.numbers LIMIT 400"});
  ASSERT_TRUE(server.Ready()) << server.Problem();
  ClickHouseSource source{"127.0.0.1", server.HttpPort(), "default", "slow", "t", "y", ""};
  ClickHouseSource slow = source;
  slow.where = "sleepEachRow(0.005) = 0";
  const ColumnMap wide{0, 100, 400, 0, 0, 400, 100, true}, narrow{10, 100, 10, 0, 10, 20, 100, true};

  std::mutex mutex;
  std::condition_variable told;
  int readies = 0;
  const auto ready = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++readies;
    told.notify_all();
  };
  const auto waitReady = [&](int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return told.wait_for(lock, std::chrono::seconds(20), [&] { return readies >= count; });
  };

  {
    ClickHouseRemote quick(source, "quick");
    std::vector<float> points, waited;
    EXPECT_FALSE(quick.AskView(narrow, points, ready));
    EXPECT_TRUE(points.empty());  // nothing made yet stands in
    ASSERT_TRUE(waitReady(1));
    EXPECT_FALSE(quick.Asking());
    ASSERT_TRUE(quick.AskView(narrow, points, ready));
    std::string error;
    ClickHouseRemote other(source, "other");
    ASSERT_TRUE(other.ViewPoints(narrow, waited, error)) << error;
    EXPECT_EQ(points, waited);
    EXPECT_EQ(points.size(), 2u * 13);  // the view's 11 points and a neighbour on each side
    // Another view: the last made stands in while it is asked for.
    EXPECT_FALSE(quick.AskView(wide, points, ready));
    EXPECT_EQ(points, waited);
    ASSERT_TRUE(waitReady(2));
  }

  readies = 0;
  ClickHouseRemote remote(slow, "slow");
  std::vector<float> points;
  EXPECT_FALSE(remote.AskView(wide, points, ready));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(remote.Asking());
  // Esc: the asking ends at once and nothing comes.
  const auto stopped = std::chrono::steady_clock::now();
  remote.StopAsking();
  while (remote.Asking() && std::chrono::steady_clock::now() - stopped < std::chrono::seconds(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(remote.Asking());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(readies, 0);
  EXPECT_FALSE(remote.AskView(wide, points, ready));  // not made: asked again
  // A newer view while it is made: only the newer one comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(remote.AskView(narrow, points, ready));
  ASSERT_TRUE(waitReady(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(readies, 1);
  EXPECT_TRUE(remote.AskView(narrow, points, ready));
  EXPECT_FALSE(remote.AskView(wide, points, ready));
  EXPECT_EQ(remote.LastError(), "");
}

namespace {

// One HTTP answer on a loopback port, for what a ClickHouse server never sends: a status line,
// headers, then up to bodyBytes of filler written as the client reads (never held whole).
class FakeHttpServer {
 public:
  FakeHttpServer(std::string head, unsigned long long bodyBytes) {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 1);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, head = std::move(head), bodyBytes] {
      const int peer = accept(m_listener, nullptr, nullptr);
      if (peer < 0) return;
      char request[4096];
      (void)!recv(peer, request, sizeof request, 0);
      (void)!send(peer, head.data(), head.size(), MSG_NOSIGNAL);
      const std::string filler(1 << 16, 'x');
      for (unsigned long long sent = 0; sent < bodyBytes;) {
        const ssize_t n = send(peer, filler.data(), std::min<unsigned long long>(filler.size(), bodyBytes - sent), MSG_NOSIGNAL);
        if (n <= 0) break;  // the client hung up
        sent += static_cast<unsigned long long>(n);
        m_sent = sent;
      }
      close(peer);
    });
  }
  ~FakeHttpServer() {
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    m_thread.join();
  }
  int Port() const { return m_port; }
  unsigned long long Sent() const { return m_sent; }

 private:
  int m_listener = -1;
  int m_port = 0;
  std::atomic<unsigned long long> m_sent{0};
  std::thread m_thread;
};

}  // namespace

// A reply is bounded whatever the server sends: a refusal of 3 GB keeps its first kB and ends
// the transfer, an answer longer than what it is for is refused, a redirect says what it is.
TEST(ClickHouseClient, RepliesOfAnySizeAreBoundedAndSaidForWhatTheyAre) {
  {
    FakeHttpServer server("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 3000000000\r\n\r\n", 3000000000ull);
    const ClickHouseReply reply = ClickHouseClient("127.0.0.1", server.Port(), 20).Query("SELECT 1");
    EXPECT_FALSE(reply.ok);
    const std::string where = "ClickHouse at 127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(reply.error, where + " refused the query (HTTP 500): " + std::string(600, 'x') + " (a longer message, cut)");
    EXPECT_LT(server.Sent(), 64ull << 20);
  }
  {
    FakeHttpServer server("HTTP/1.1 200 OK\r\n\r\n", 1ull << 40);  // never ends
    ClickHouseClient client("127.0.0.1", server.Port(), 20);
    client.SetReplyLimit(4 << 20);
    const ClickHouseReply reply = client.Query("SELECT 1");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "ClickHouse at 127.0.0.1:" + std::to_string(server.Port()) +
                               " answered with more than 4 MiB; the answer is not used");
    EXPECT_TRUE(reply.body.empty());
  }
  {
    FakeHttpServer server("HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\nContent-Length: 0\r\n\r\n", 0);
    const ClickHouseReply reply = ClickHouseClient("127.0.0.1", server.Port(), 20).Query("SELECT 1");
    EXPECT_EQ(reply.error, "ClickHouse at 127.0.0.1:" + std::to_string(server.Port()) +
                               " answered HTTP 302 without a message (is it a ClickHouse server?)");
  }
  // Extrema that are no numbers never reach the axes.
  const auto extremaOf = [](std::array<float, 4> values, std::uint64_t count, std::string& error) {
    ClickHouseReply reply{true, std::string(reinterpret_cast<const char*>(values.data()), 16) +
                                    std::string(reinterpret_cast<const char*>(&count), 8), ""};
    float extrema[4];
    long long rows = -1;
    return ReadExtrema(reply, extrema, rows, error) ? rows : -1;
  };
  std::string error;
  EXPECT_EQ(extremaOf({0, 1, -2, 2}, 5, error), 5);
  EXPECT_EQ(extremaOf({NAN, NAN, NAN, NAN}, 0, error), 0);  // no rows: nothing to label
  for (const std::array<float, 4>& bad : {std::array<float, 4>{NAN, 1, 0, 1}, {0, INFINITY, 0, 1}, {2, 1, 0, 1}}) {
    EXPECT_EQ(extremaOf(bad, 5, error), -1);
    EXPECT_EQ(error, "ClickHouse answered extrema that are no finite range");
  }
}
