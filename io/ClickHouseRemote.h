// A dataset's points kept in a ClickHouse table: for each view the server makes the few
// points that draw as all of them do (per pixel column the first, lowest, highest and last
// point), and the extrema once.
#pragma once

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/RemoteSource.h"
#include "io/ClickHouseClient.h"

namespace torven {

class ClickHouseRemote : public RemoteSource {
 public:
  ClickHouseRemote(ClickHouseSource source, std::string url, double timeoutSeconds = 30);
  bool ViewPoints(const ColumnMap& map, std::vector<float>& points, std::string& error) override;
  std::string Where() const override { return m_url; }
  std::string LastError() const override;
  // The least and greatest x and y of the rows (finite ones), and how many there are; false
  // with the reason when the server does not say.
  // Asked once, before views: they look for neighbours within the x extent it finds.
  bool Extrema(float extrema[4], long long& rows, std::string& error);

 private:
  // The view's points as the server makes them.
  bool Make(const ColumnMap& map, std::vector<float>& points, std::string& error) const;
  // The last row before the view (or the first after it), when there is one.
  bool Neighbour(const ColumnMap& map, bool after, float& x, float& y, bool& found, std::string& error) const;
  ClickHouseSource m_source;
  std::string m_url;
  ClickHouseClient m_client;
  mutable std::mutex m_mutex;  // the views seen, newest last
  std::vector<std::pair<ColumnMap, std::vector<float>>> m_cache;
  std::string m_lastError;
  double m_extent[2] = {-INFINITY, INFINITY};  // the least and greatest x
};

}  // namespace torven
