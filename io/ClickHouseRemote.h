// A dataset's points kept in a ClickHouse table: for each view the server makes the few
// points that draw as all of them do (per pixel column the first, lowest, highest and last
// point), and the extrema once.
#pragma once

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/RemoteSource.h"
#include "io/ClickHouseClient.h"
#include "io/ClickHouseSummaryTable.h"

namespace torven {

// Whether the source's x column holds times (by its type: DateTime, DateTime64, Date; or as
// the address chose), set in source.time; false with the reason when the server does not say.
bool LearnXKind(const ClickHouseClient& client, ClickHouseSource& source, std::string& error,
                const std::atomic<bool>* stop = nullptr);
// The least x of a time source as its origin (seconds since 1970), set in source.origin.
bool LearnTimeOrigin(const ClickHouseClient& client, ClickHouseSource& source, std::string& error,
                     const std::atomic<bool>* stop = nullptr);

class ClickHouseRemote : public RemoteSource {
 public:
  ClickHouseRemote(ClickHouseSource source, std::string url, double timeoutSeconds = 30);
  ~ClickHouseRemote() override;
  bool ViewPoints(const ColumnMap& map, std::vector<float>& points, std::string& error) override;
  bool AskView(const ColumnMap& map, std::vector<float>& points, std::function<void()> ready) override;
  bool Asking() const override;
  void StopAsking() override;
  std::string Where() const override { return m_url; }
  const ClickHouseSource& Source() const { return m_source; }
  std::string LastError() const override;
  long long Rows() const override { return m_rows; }
  // The least and greatest x and y of the rows (finite ones), and how many there are; false
  // with the reason when the server does not say.
  // Asked once, before views: they look for neighbours within the x extent it finds.
  // A table without a summary is read whole for them: patience seconds at most (0: the
  // source's own time limit), stop ends it sooner.
  bool Extrema(float extrema[4], long long& rows, std::string& error, const std::atomic<bool>* stop = nullptr,
               double patience = 0);
  // Rows with x beyond after (rows added since): how many, and extrema widened by theirs;
  // the views seen are forgotten when there are any. False with the reason.
  bool Grow(float after, float extrema[4], long long& added, std::string& error,
            const std::atomic<bool>* stop = nullptr);
  // The x of the n-th point from the last (the first when there are fewer); false with the reason.
  bool NthLastX(long long n, float& x, std::string& error, const std::atomic<bool>* stop = nullptr);
  // Wide views (many buckets a pixel column) are drawn from summary's points from now on; the
  // extrema are then its own.
  void UseSummary(const SummaryTable& summary);
  std::optional<SummaryTable> Summary() const;

 private:
  // The view's points as the server makes them; stop ends the making early.
  bool Make(const ColumnMap& map, std::vector<float>& points, std::string& error,
            const std::atomic<bool>* stop = nullptr) const;
  // The last row before the view (or the first after it), when there is one.
  bool Neighbour(const ColumnMap& map, bool after, float& x, float& y, bool& found, std::string& error,
                 const std::atomic<bool>* stop) const;
  // A view seen (points set), under the lock.
  bool Seen(const ColumnMap& map, std::vector<float>& points) const;
  // A view made (or failed) is kept, under the lock.
  void Keep(const ColumnMap& map, bool made, const std::vector<float>& points, const std::string& error);
  // The thread that makes the views asked for, newest only.
  void MakeAsked();
  ClickHouseSource m_source;
  std::string m_url;
  ClickHouseClient m_client;
  mutable std::mutex m_mutex;  // the views seen, newest last
  std::vector<std::pair<ColumnMap, std::vector<float>>> m_cache;
  std::string m_lastError;
  // Views asked for beside the window: the one waiting its turn, the one being made.
  std::optional<ColumnMap> m_asked;
  std::optional<ColumnMap> m_making;
  std::function<void()> m_ready;
  std::atomic<bool> m_stopMaking{false};
  bool m_quit = false;
  std::condition_variable m_wake;
  std::thread m_maker;
  double m_extent[2] = {-INFINITY, INFINITY};  // the least and greatest x
  std::atomic<long long> m_rows{0};
  std::optional<SummaryTable> m_summary;
};

}  // namespace torven
