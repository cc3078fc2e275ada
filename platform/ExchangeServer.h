// The exchange's command channel in the event loop: partner connections on the listening
// socket, their records queued in arrival order and handled one at a time whenever the
// window is free (no dialog open, no drag, no script running), each acknowledged after.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "io/ExchangeSocket.h"

namespace torven {

class ExchangeServer : public QObject {
 public:
  // ready tells whether a command may run now; run handles one.
  ExchangeServer(QObject* parent, std::function<bool()> ready,
                 std::function<void(const ExchangeRecord&)> run);
  ~ExchangeServer() override;
  bool Listen(const std::string& path, std::string* error);
  const std::string& Path() const { return m_listener.Path(); }

  // Bounds that keep a flood from growing memory: records waiting, and connections.
  static constexpr std::size_t kMaxQueued = 1024;
  static constexpr std::size_t kMaxConnections = 64;
  // A connection that sends nothing for this long (and has nothing waiting) is closed, so
  // that idle partners cannot hold every place.
  void SetIdleTimeout(std::chrono::milliseconds timeout);
  static constexpr std::chrono::seconds kIdleTimeout{60};
  std::size_t ConnectionCount() const { return m_connections.size(); }
  // Records read and waiting to run.
  std::size_t QueuedCount() const { return m_queue.size(); }

 private:
  struct Connection {
    std::unique_ptr<ExchangeConnection> channel;
    std::unique_ptr<QSocketNotifier> notifier;
    std::chrono::steady_clock::time_point lastActive;
  };
  void CloseIdle();
  struct Pending {
    ExchangeRecord record;
    int connection;  // the key of the connection that sent it
  };
  void AcceptWaiting();
  void ReadFrom(int key);
  void Close(int key);
  void PauseReading(bool paused);
  void Drain();

  std::function<bool()> m_ready;
  std::function<void(const ExchangeRecord&)> m_run;
  ExchangeListener m_listener;
  std::unique_ptr<QSocketNotifier> m_accept;
  std::map<int, Connection> m_connections;
  int m_nextKey = 0;
  std::deque<Pending> m_queue;
  QTimer m_retry;
  QTimer m_idle;
  std::chrono::milliseconds m_idleTimeout = kIdleTimeout;
  bool m_draining = false;
  int m_running = -1;  // the connection whose command is running, if any
};

// Whether a record is one the window handles: a command of the table, and for command 150
// a half of 16 bits.
bool IsWellFormed(const ExchangeRecord& record);

}  // namespace torven
