// The exchange's command channel in the event loop.
#include "platform/ExchangeServer.h"

#include <algorithm>
#include <vector>

#include "app/CommandTable.h"

namespace torven {

// Takes partner records from socket to command: notifiers trigger reads, records that pass the
// check enter one queue, and a drain loop runs each and acknowledges it if its sender is still
// connected. A full queue switches off the read notifiers until the drain makes room. Running a
// command can re-enter the event loop, so reads, closes and further drain calls may happen in the
// middle of one; hence connections are referred to by integer key and looked up afresh.
bool IsWellFormed(const ExchangeRecord& r) {
  if (!FindCommand(r.id)) return false;
  // For the attach command 0 and 65535 pass, -1 and 65536 do not; other commands' lParam goes
  // through unchecked.
  return r.id != ID_EXCHANGE_ATTACH || (r.lParam >= 0 && r.lParam <= 0xFFFF);
}

ExchangeServer::ExchangeServer(QObject* parent, std::function<bool()> ready,
                               std::function<void(const ExchangeRecord&)> run)
    : QObject(parent), m_ready(std::move(ready)), m_run(std::move(run)) {
  // While the window is busy, the queue is tried again a little later.
  m_retry.setSingleShot(true);
  m_retry.setInterval(50);
  connect(&m_retry, &QTimer::timeout, this, [this] { Drain(); });
  connect(&m_idle, &QTimer::timeout, this, [this] { CloseIdle(); });
  SetIdleTimeout(kIdleTimeout);
}

void ExchangeServer::SetIdleTimeout(std::chrono::milliseconds timeout) {
  m_idleTimeout = timeout;
  // Checking at a quarter of the timeout bounds the overshoot: with 60 s the check comes every 15
  // s, so a silent connection goes after roughly 60 to 75 s. The 10 ms floor keeps tiny timeouts
  // from spinning the loop.
  m_idle.start(std::max<std::chrono::milliseconds>(timeout / 4, std::chrono::milliseconds(10)));
}

void ExchangeServer::CloseIdle() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<int> idle;
  for (const auto& [key, c] : m_connections) {
    const bool waiting = std::any_of(m_queue.begin(), m_queue.end(),
                                     [key = key](const Pending& p) { return p.connection == key; });
    if (!waiting && key != m_running && now - c.lastActive >= m_idleTimeout) idle.push_back(key);
  }
  // Closed in a second pass, because Close erases from the map the loop above walks.
  for (int key : idle) Close(key);
}

ExchangeServer::~ExchangeServer() = default;

bool ExchangeServer::Listen(const std::string& path, std::string* error) {
  if (!m_listener.Listen(path, error)) return false;
  m_accept = std::make_unique<QSocketNotifier>(m_listener.Fd(), QSocketNotifier::Read);
  connect(m_accept.get(), &QSocketNotifier::activated, this, [this] { AcceptWaiting(); });
  return true;
}

void ExchangeServer::AcceptWaiting() {
  for (int fd; (fd = m_listener.Accept()) >= 0;) {
    auto channel = std::make_unique<ExchangeConnection>(fd);
    if (m_connections.size() >= kMaxConnections) continue;  // closed at once
    const int key = m_nextKey++;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, key] { ReadFrom(key); });
    // PauseReading reached just the connections present at the time, so one accepted while the
    // queue is full must start paused itself.
    if (m_queue.size() >= kMaxQueued) notifier->setEnabled(false);
    m_connections[key] = {std::move(channel), std::move(notifier), std::chrono::steady_clock::now()};
  }
}

void ExchangeServer::ReadFrom(int key) {
  auto it = m_connections.find(key);
  if (it == m_connections.end()) return;
  std::vector<ExchangeRecord> records;
  it->second.lastActive = std::chrono::steady_clock::now();
  // The second argument is the room left: 1000 queued gives 24. The subtraction is unsigned, so
  // the queue must never exceed kMaxQueued.
  const bool open = it->second.channel->ReadRecords(records, kMaxQueued - m_queue.size());
  for (const ExchangeRecord& r : records)
    if (IsWellFormed(r)) m_queue.push_back({r, key});  // others are dropped
  if (!open) Close(key);
  if (m_queue.size() >= kMaxQueued) PauseReading(true);  // the rest waits in the sockets
  // Deferred to the event loop, so that no command runs inside the notifier's handler.
  if (!m_queue.empty()) QTimer::singleShot(0, this, [this] { Drain(); });
}

void ExchangeServer::Close(int key) {
  auto it = m_connections.find(key);
  if (it == m_connections.end()) return;
  it->second.notifier->setEnabled(false);
  m_connections.erase(it);  // its records still queued run, unacknowledged
}

void ExchangeServer::PauseReading(bool paused) {
  for (auto& [key, c] : m_connections) c.notifier->setEnabled(!paused);
}

void ExchangeServer::Drain() {
  // The outer loop tests the queue again after each command, so records that arrived meanwhile
  // still run.
  if (m_draining) return;  // a command that opened a dialog is still running
  m_draining = true;
  while (!m_queue.empty()) {
    if (!m_ready()) {
      m_retry.start();
      break;
    }
    const Pending next = m_queue.front();
    m_queue.pop_front();
    m_running = next.connection;  // not idle while its command runs, however long
    m_run(next.record);
    m_running = -1;
    // Searched for only after the run, since the connection may have been closed during it.
    auto it = m_connections.find(next.connection);
    if (it != m_connections.end()) {
      it->second.channel->Acknowledge(next.record.id);
      it->second.lastActive = std::chrono::steady_clock::now();
    }
  }
  if (m_queue.size() < kMaxQueued) PauseReading(false);
  m_draining = false;
}

}  // namespace torven
