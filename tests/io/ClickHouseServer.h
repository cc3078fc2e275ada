// A private ClickHouse server for a test: its own folder, ports picked free on loopback,
// started as a process (its tables made by the statements given) and stopped, with its
// folder removed, when the object goes.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "io/ClickHouseClient.h"

namespace torven {

class ClickHouseServer {
 public:
  explicit ClickHouseServer(const std::vector<std::string>& setup = {}) {
    m_http = FreePort();
    const int tcp = FreePort();
    const std::string root = m_dir.path().string();
    std::ofstream(root + "/config.xml")
        << "<?xml version=\"1.0\"?><yandex>"
        << "<logger><level>warning</level><log>" << root << "/server.log</log><errorlog>" << root
        << "/error.log</errorlog><console>0</console></logger>"
        << "<listen_host>127.0.0.1</listen_host><http_port>" << m_http << "</http_port><tcp_port>" << tcp
        << "</tcp_port><path>" << root << "/data/</path><tmp_path>" << root << "/tmp/</tmp_path>"
        << "<mark_cache_size>5368709</mark_cache_size><users_config>" << root
        << "/users.xml</users_config><default_profile>default</default_profile>"
        << "<default_database>default</default_database></yandex>\n";
    std::ofstream(root + "/users.xml")
        << "<?xml version=\"1.0\"?><yandex><profiles><default/></profiles><users><default>"
        << "<password></password><networks><ip>127.0.0.1</ip></networks><profile>default</profile>"
        << "<quota>default</quota></default></users><quotas><default/></quotas></yandex>\n";
    m_pid = fork();
    if (m_pid == 0) {
      const std::string config = "--config-file=" + root + "/config.xml";
      execl("/usr/sbin/clickhouse-server", "clickhouse-server", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Up when it answers; a server that does not come up leaves Ready() false.
    ClickHouseClient client("127.0.0.1", m_http, 2);
    for (int i = 0; i < 300 && !m_ready; ++i) {
      m_ready = client.Query("SELECT 1").ok;
      if (!m_ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!m_ready) m_problem = "clickhouse-server did not start (scripts/deps.sh installs it)";
    for (const std::string& statement : setup) {
      if (!m_ready) break;
      const ClickHouseReply reply = Client(120).Execute(statement);
      m_ready = reply.ok;
      if (!m_ready) m_problem = reply.error;
    }
  }
  ~ClickHouseServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
      }
    }
  }
  ClickHouseServer(const ClickHouseServer&) = delete;
  ClickHouseServer& operator=(const ClickHouseServer&) = delete;

  // Up, with its tables made; else why not.
  bool Ready() const { return m_ready; }
  const std::string& Problem() const { return m_problem; }
  int HttpPort() const { return m_http; }
  ClickHouseClient Client(double timeoutSeconds) const { return {"127.0.0.1", m_http, timeoutSeconds}; }

  // A port nothing listens on now.
  static int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    close(fd);
    return port;
  }

 private:
  TempDir m_dir;
  int m_http = 0;
  pid_t m_pid = -1;
  bool m_ready = false;
  std::string m_problem;
};

}  // namespace torven
