// The exchange with partner programs in other processes: the real socket and shared memory,
// the window offscreen in this process, each partner a child process.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "TempDir.h"
#include "TorvenPartner.h"
#include "app/CommandTable.h"
#include "io/ExchangeBlock.h"
#include "io/ExchangeSocket.h"
#include "io/LittleEndian.h"
#include "platform/ExchangeServer.h"
#include "platform/MainWindow.h"
#include "plot/RecordingSurface.h"

using namespace torven;

namespace {

class ExchangeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_window = std::make_unique<MainWindow>(std::vector<std::string>{});
    std::string error;
    ASSERT_TRUE(m_window->StartExchange(m_socket, &error)) << error;
  }
  PlotWindow& Window() { return m_window->Window(); }
  PlotState& Plot() { return Window().Plot(); }

  // Runs partner in a child process while this one serves the window; its exit status.
  int Child(const std::function<int()>& partner) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(partner());
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      QTest::qWait(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // torven-partner with arguments after the socket; its standard output.
  QString Partner(const QStringList& arguments, int* exitCode = nullptr) {
    QProcess p;
    p.start(TORVEN_PARTNER, QStringList{"--socket", QString::fromStdString(m_socket), "--timeout", "5"} + arguments);
    for (int i = 0; i < 1000 && p.state() != QProcess::NotRunning; ++i) QTest::qWait(10);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // A partner child that attaches a block of size bytes, lets shape fill it, posts id.
  int Post(std::size_t size, const std::function<void(std::uint8_t*)>& shape, int id) {
    return Child([&] {
      TorvenPartner p;
      std::string error;
      if (!p.Connect(m_socket, size, &error)) return 1;
      shape(p.Block());
      return p.Command(id, 0, &error) ? 0 : 2;
    });
  }
  // Raw bytes to the socket, then the connection closed.
  int Raw(const std::vector<std::uint8_t>& bytes) {
    return Child([&] {
      std::string error;
      const int fd = ConnectExchange(m_socket, &error);
      if (fd < 0) return 1;
      const bool sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
      close(fd);
      return sent ? 0 : 2;
    });
  }
  static std::vector<std::uint8_t> Records(std::initializer_list<ExchangeRecord> records) {
    std::vector<std::uint8_t> bytes;
    for (const ExchangeRecord& r : records) {
      std::uint8_t b[EXCHANGE_RECORD_SIZE];
      EncodeRecord(r, b);
      bytes.insert(bytes.end(), b, b + sizeof b);
    }
    return bytes;
  }
  static void Rows(std::uint8_t* b, std::uint32_t rows, std::uint32_t k, std::uint32_t type) {
    StoreLe32(b + EXCHANGE_ROWS, rows);
    StoreLe32(b + EXCHANGE_COLUMNS, k);
    StoreLe32(b + EXCHANGE_TYPE, type);
  }
  std::vector<std::pair<float, float>> Points() {
    std::vector<std::pair<float, float>> points;
    const Dataset* d = Plot().ActiveDataset();
    for (int i = 0; d && i < d->GetPointCount(); ++i)
      points.emplace_back(d->GetPoints()[2 * i], d->GetPoints()[2 * i + 1]);
    return points;
  }

  TempDir m_dir;
  std::string m_socket = m_dir / "t.sock";
  std::unique_ptr<MainWindow> m_window;
};

}  // namespace

TEST_F(ExchangeServerTest, TheSocketIsPrivateAndGoesWithTheWindow) {
  struct stat st;
  ASSERT_EQ(lstat(m_socket.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second window cannot take a live socket; one left by a dead process is replaced.
  MainWindow other({});
  std::string error;
  EXPECT_FALSE(other.StartExchange(m_socket, &error));
  EXPECT_NE(error.find("listens"), std::string::npos);
  m_window.reset();
  EXPECT_NE(lstat(m_socket.c_str(), &st), 0);
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, m_socket.c_str());
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);  // the file stays, nobody listens
  EXPECT_TRUE(other.StartExchange(m_socket, &error)) << error;
}

TEST_F(ExchangeServerTest, ThePartnerClientDrivesTheWindow) {
  m_dir.Write("three.dat", "/*\nfrom the partner\n*/\n1 10\n2 20\n3 30\n");
  int code = -1;
  const QString got = Partner({"send", QString::fromStdString(m_dir / "three.dat"), "get"}, &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(Plot().ActiveDataset()->GetName(), "Import");
  EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{1, 10}, {2, 20}, {3, 30}}));
  EXPECT_EQ(Plot().CurrentIndex(), 0);
  EXPECT_EQ(Plot().CurrentWindow(), (std::array<float, 4>{1, 3, 10, 30}));
  EXPECT_EQ(m_window->PaneText(0), "Dataset sent to Rav Ara.");
  EXPECT_EQ(got, "/*\r\nfrom the partner\r\n*/\r\n 1.000000e+000  1.000000e+001 \r\n"
                 " 2.000000e+000  2.000000e+001 \r\n 3.000000e+000  3.000000e+001 \r\n");

  const std::string other = m_dir.Write("other.dat", "0 5\n4 6\n");
  Partner({"extrema", "0", "1", "2", "3", "grid", "3", "4", "color", "1", "2", "3", "aspect",
           "2", "expr", "Y=Y+1", "open", QString::fromStdString(other)},
          &code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(Plot().ViewAt(1)->m_window, (std::array<float, 4>{0, 2, 1, 3}));
  int nx, ny;
  Plot().GetGrid().GetTicks(nx, ny);
  EXPECT_EQ(std::make_pair(nx, ny), std::make_pair(3, 4));
  RecordingSurface surface;  // the requested aspect shapes the next layout
  Window().OnPaint(surface, Rect{0, 0, 800, 600});
  EXPECT_NEAR(Plot().CurrentAspect(), 2.0f, 0.02f);
  const Dataset* import = Window().GetWorkspace().GetAt(0);
  EXPECT_EQ(import->GetPoints()[1], 11.0f);  // the expression ran on it
  EXPECT_EQ(Window().GetWorkspace().GetCount(), 2);  // and the file was opened
  EXPECT_EQ(Plot().List().At(0)->m_color, Rgb(1, 2, 3));
}

TEST_F(ExchangeServerTest, BlocksOfEveryShape) {
  // Values per row 1: x is the row number.
  ASSERT_EQ(Post(4096, [](std::uint8_t* b) {
    Rows(b, 3, 1, EXCHANGE_F32);
    const float v[3] = {7, 8, 9};
    std::memcpy(b + EXCHANGE_VALUES, v, sizeof v);
  }, ID_EXCHANGE_RECEIVE), 0);
  EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{1, 7}, {2, 8}, {3, 9}}));
  // Doubles rounded to floats; 32-bit integers of 2147483648 and more are negative.
  ASSERT_EQ(Post(4096, [](std::uint8_t* b) {
    Rows(b, 1, 2, EXCHANGE_F64);
    const double v[2] = {0.1, 1.0 / 3};
    std::memcpy(b + EXCHANGE_VALUES, v, sizeof v);
  }, ID_EXCHANGE_RECEIVE), 0);
  EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{0.1f, 1.0f / 3}}));
  ASSERT_EQ(Post(4096, [](std::uint8_t* b) {
    Rows(b, 1, 2, EXCHANGE_I32_TOO);
    StoreLe32(b + EXCHANGE_VALUES, 2147483648u);
    StoreLe32(b + EXCHANGE_VALUES + 4, 4294967295u);
  }, ID_EXCHANGE_RECEIVE), 0);
  EXPECT_EQ(Points(), (std::vector<std::pair<float, float>>{{-2147483648.0f, -1}}));
  // 70000 rows: only the low 16 bits count.
  ASSERT_EQ(Post(256 + 70000 * 8, [](std::uint8_t* b) { Rows(b, 70000, 2, EXCHANGE_F32); },
                 ID_EXCHANGE_RECEIVE), 0);
  EXPECT_EQ(Plot().ActiveDataset()->GetPointCount(), 70000 - 65536);

  // A 200-character header comes back as 128 characters.
  Plot().ActiveDataset()->SetHeader(std::string(200, 'h'));
  std::string header;
  ASSERT_EQ(Child([&] {
    TorvenPartner p;
    std::string error;
    if (!p.Connect(m_socket, 1 << 20, &error)) return 1;
    std::unique_ptr<Dataset> d = p.Get(&error);
    return d && d->GetHeader() == std::string(128, 'h') && d->GetPointCount() == 70000 - 65536 ? 0 : 3;
  }), 0);
}

TEST_F(ExchangeServerTest, AComplexDatasetGoesWithThreeValues) {
  auto complex = std::make_unique<ComplexDataset>(2, "C", "");
  complex->GetPoints()[1] = 5;
  complex->ComputeExtrema();
  Plot().AddPlot(Window().GetWorkspace().Add(std::move(complex)));
  ASSERT_EQ(Child([&] {
    TorvenPartner p;
    std::string error;
    if (!p.Connect(m_socket, 4096, &error) || !p.Command(ID_EXCHANGE_SEND, 0, &error)) return 1;
    if (LoadLe32(p.Block() + EXCHANGE_COLUMNS) != 3) return 2;
    // Posted back, three values per row make no dataset.
    return p.Command(ID_EXCHANGE_RECEIVE, 0, &error) ? 0 : 3;
  }), 0);
  EXPECT_EQ(Window().GetWorkspace().GetCount(), 1);
}

TEST_F(ExchangeServerTest, HostilePeersChangeNothing) {
  TempDir dir;
  Window().OpenFile(dir.Write("a.dat", "0 0\n1 1\n"));
  const int views = Plot().ViewCount();
  // Every command before attachment does nothing.
  ASSERT_EQ(Child([&] {
    std::string error;
    const int fd = ConnectExchange(m_socket, &error);
    for (int id : {ID_PLOT_EXTREMA, ID_PLOT_GRID, ID_PLOT_COLOR, ID_VIEW_ASPECT, ID_MATH_EXPRESSION,
                   ID_FILE_OPEN, ID_EXCHANGE_RECEIVE, ID_EXCHANGE_SEND}) {
      std::uint8_t b[8];
      EncodeRecord({id, 1}, b);
      if (send(fd, b, 8, MSG_NOSIGNAL) != 8) return 1;
      std::uint8_t ack[4];
      if (recv(fd, ack, 4, MSG_WAITALL) != 4 || LoadLe32(ack) != static_cast<std::uint32_t>(id)) return 2;
    }
    return 0;
  }), 0);
  EXPECT_EQ(Plot().ViewCount(), views);
  EXPECT_FALSE(Window().ExchangeReady());

  // A key naming no object; garbage; a record cut short; a half beyond 16 bits.
  EXPECT_EQ(Raw(Records({{ID_EXCHANGE_ATTACH, 0x4321}, {ID_EXCHANGE_ATTACH, 0x8765}})), 0);
  EXPECT_EQ(Raw({0xFF, 0x13, 0x00}), 0);
  EXPECT_EQ(Raw(Records({{999999, 1}, {-5, 7}, {ID_EXCHANGE_ATTACH, 0x10000}})), 0);
  // Every connection read to its end and closed, and nothing left to run: what they sent
  // has had its effect, if any.
  const ExchangeServer* server = m_window->Exchange();
  ASSERT_TRUE(server);
  for (int i = 0; i < 1000 && (server->ConnectionCount() > 0 || server->QueuedCount() > 0); ++i)
    QTest::qWait(10);
  EXPECT_EQ(server->ConnectionCount(), 0u);
  EXPECT_FALSE(Window().ExchangeReady());
  EXPECT_EQ(Window().ExchangeKey(), 0u);
  EXPECT_EQ(Plot().ViewCount(), views);

  // A block smaller than the command needs, and one cut after attachment.
  EXPECT_EQ(Post(256, [](std::uint8_t* b) { Rows(b, 3, 2, EXCHANGE_F32); }, ID_EXCHANGE_RECEIVE), 0);
  EXPECT_EQ(Window().GetWorkspace().GetCount(), 1);
  EXPECT_EQ(Child([&] {
    TorvenPartner p;
    std::string error;
    if (!p.Connect(m_socket, 4096, &error)) return 1;
    Rows(p.Block(), 3, 2, EXCHANGE_F32);
    const int fd = shm_open(SharedBlockName(p.Key()).c_str(), O_RDWR, 0);
    if (fd < 0 || ftruncate(fd, 0) != 0) return 2;  // the mapping must not be touched now
    close(fd);
    return p.Command(ID_EXCHANGE_RECEIVE, 0, &error) && p.Command(ID_PLOT_EXTREMA, 1, &error) &&
                   p.Command(ID_EXCHANGE_SEND, 0, &error)
               ? 0
               : 3;
  }), 0);
  EXPECT_EQ(Window().GetWorkspace().GetCount(), 1);
  EXPECT_EQ(Plot().ViewCount(), views);
}

TEST_F(ExchangeServerTest, AnotherUserIsRefused) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run a partner as nobody";
  // As the socket is made, nobody else may even connect.
  int code = -1;
  QProcess p;
  const QStringList asNobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", TORVEN_PARTNER,
                                "--socket", QString::fromStdString(m_socket), "--timeout", "2", "redraw"};
  chmod(m_dir.path().c_str(), 0755);
  p.start("/usr/bin/setpriv", asNobody);
  for (int i = 0; i < 500 && p.state() != QProcess::NotRunning; ++i) QTest::qWait(10);
  code = p.exitCode();
  EXPECT_NE(code, 0);
  EXPECT_TRUE(p.readAllStandardError().contains("Permission denied"));
  // Even through a socket file opened to everyone, the peer's user is checked.
  chmod(m_socket.c_str(), 0666);
  QProcess q;
  q.start("/usr/bin/setpriv", asNobody);
  for (int i = 0; i < 500 && q.state() != QProcess::NotRunning; ++i) QTest::qWait(10);
  EXPECT_NE(q.exitCode(), 0);
  EXPECT_FALSE(Window().ExchangeReady());
  EXPECT_EQ(Window().ExchangeKey(), 0u);
}

namespace {
// Sends the command on fd and waits (turning the event loop) up to 3 s for its
// acknowledgement: the id written back, or 0 when none came.
std::uint32_t SendAndAwaitAck(int fd, int id) {
  std::uint8_t b[EXCHANGE_RECORD_SIZE];
  EncodeRecord({id, 0}, b);
  if (send(fd, b, sizeof b, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof b)) return 0;
  std::uint8_t ack[4];
  for (int i = 0; i < 300; ++i) {
    QTest::qWait(10);
    if (recv(fd, ack, 4, MSG_DONTWAIT) == 4) return LoadLe32(ack);
  }
  return 0;
}
}  // namespace

TEST(ExchangeServer, IdleConnectionsAreDroppedSoOthersGetIn) {
  TempDir dir;
  const std::string socket = dir / "idle.sock";
  std::vector<ExchangeRecord> handled;
  ExchangeServer server(nullptr, [] { return true; },
                        [&](const ExchangeRecord& r) { handled.push_back(r); });
  std::string error;
  ASSERT_TRUE(server.Listen(socket, &error)) << error;
  std::vector<int> idle;
  // Connected a few at a time: the listening queue is short, and this same loop accepts.
  for (std::size_t i = 0; i < ExchangeServer::kMaxConnections; ++i) {
    idle.push_back(ConnectExchange(socket, &error));
    for (int k = 0; k < 100 && server.ConnectionCount() <= i; ++k) QTest::qWait(1);
  }
  EXPECT_EQ(server.ConnectionCount(), ExchangeServer::kMaxConnections);
  server.SetIdleTimeout(std::chrono::milliseconds(300));
  // Every place is held: after the timeout the idle ones are gone and a partner gets in.
  for (int i = 0; i < 200 && server.ConnectionCount() > 0; ++i) QTest::qWait(10);
  EXPECT_EQ(server.ConnectionCount(), 0u);
  const int fd = ConnectExchange(socket, &error);
  ASSERT_GE(fd, 0) << error;
  EXPECT_EQ(SendAndAwaitAck(fd, ID_VIEW_REDRAW), static_cast<std::uint32_t>(ID_VIEW_REDRAW));
  EXPECT_EQ(handled.size(), 1u);
  close(fd);
  for (int f : idle) close(f);
}

TEST(ExchangeServer, ACommandRunningLongerThanTheIdleTimeKeepsItsConnection) {
  TempDir dir;
  const std::string socket = dir / "long.sock";
  // The command runs for longer than the idle time, the event loop turning meanwhile (as a
  // script beside the window does).
  ExchangeServer server(nullptr, [] { return true; }, [](const ExchangeRecord&) { QTest::qWait(400); });
  std::string error;
  ASSERT_TRUE(server.Listen(socket, &error)) << error;
  server.SetIdleTimeout(std::chrono::milliseconds(100));
  const int fd = ConnectExchange(socket, &error);
  ASSERT_GE(fd, 0) << error;
  EXPECT_EQ(SendAndAwaitAck(fd, ID_VIEW_REDRAW), static_cast<std::uint32_t>(ID_VIEW_REDRAW));
  close(fd);
}
