// Following data that keeps coming.
#include "app/Follow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "data/Workspace.h"
#include "io/ClickHouseRemote.h"
#include "io/GrowingFile.h"
#include "plot/PlotState.h"

namespace torven {

namespace {

std::string Shortest(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

void Stop(CommandContext& context, const std::string& why) {
  FollowState& follow = context.Following();
  follow = FollowState{};
  context.Services().SetFollowTimer(0);
  if (!why.empty()) context.Services().SetPaneText(0, why);
}

// The dataset's points replaced by points (its name, file, time and reading kept).
bool Replace(Dataset& d, const std::vector<float>& points, const std::optional<TimeScale>& time,
             const TextOrigin& origin) {
  std::unique_ptr<Dataset> fresh =
      NewDataset<RealDataset>(static_cast<int>(points.size() / 2), d.GetName(), d.GetHeader());
  if (!fresh) return false;
  if (!points.empty()) std::memcpy(fresh->GetPoints(), points.data(), points.size() * sizeof(float));
  fresh->SetFile(d.GetFile());
  fresh->SetUnsaved(d.IsUnsaved());
  fresh->SetXTime(time);
  fresh->ComputeExtrema();
  if (!d.SwapContents(*fresh)) return false;
  d.SetReadFromText(origin);
  return true;
}

// What a text file gained, added to d; false (said) when it cannot be read.
bool ReadMore(CommandContext& context, Dataset& d) {
  const Growth g = ReadGrowth(d.GetFile(), *d.ReadFromText(), d.XTime(), d.GetPointCount());
  switch (g.kind) {
    case Growth::Kind::None: return true;
    case Growth::Kind::Failed:
      Stop(context, "Following stopped: " + d.GetFile() + " cannot be read: " + g.error);
      return false;
    case Growth::Kind::Restarted:
      if (!Replace(d, g.points, g.time, g.origin)) break;
      context.Services().SetPaneText(0, d.GetFile() + " was cut short or replaced: read again from its start.");
      return true;
    case Growth::Kind::Appended: {
      // In place as a rule (the new points alone are looked at); a dataset that cannot grow
      // so is made again with them.
      if (d.AppendPoints(g.points.data(), static_cast<int>(g.points.size() / 2))) {
        d.SetReadFromText(g.origin);
        return true;
      }
      std::vector<float> all(d.GetPoints(), d.GetPoints() + 2 * static_cast<std::size_t>(d.GetPointCount()));
      all.insert(all.end(), g.points.begin(), g.points.end());
      if (Replace(d, all, d.XTime(), g.origin)) return true;
      break;
    }
  }
  Stop(context, "Following stopped: not enough memory for the points of " + d.GetFile());
  return false;
}

// The window on the newest data of a dataset held here.
std::array<float, 4> NewestHere(const Dataset& d, const FollowSettings& s) {
  const float* p = d.GetPoints();
  const int n = d.GetPointCount();
  const float* e = d.GetExtrema();
  float high = e[1];
  float low = s.points ? p[2 * std::max(0, n - static_cast<int>(std::min<double>(s.span, n)))]
                       : static_cast<float>(high - s.span);
  float y0 = INFINITY, y1 = -INFINITY;
  for (int i = n - 1; i >= 0; --i) {
    const float x = p[2 * i], y = p[2 * i + 1];
    if (d.IsSortedByX() && x < low) break;
    if (x >= low && x <= high && std::isfinite(y)) y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  if (!(y0 <= y1)) y0 = e[2], y1 = e[3];
  return {low, high, y0, y1};
}

}  // namespace

Question FollowCommand::Ask(CommandContext& context) {
  const Dataset* d = context.Plot().ActiveDataset();
  const auto w = context.Plot().CurrentWindow();
  const bool remote = d && d->Remote();
  return {"Follow " + (d ? d->GetName() : std::string("the newest data")) +
              ": the last span of x (60) or points (1000 p), every … seconds:",
          Shortest(static_cast<double>(w[1]) - w[0]) + (remote ? " every 1" : " every 0.05")};
}

Parsed<FollowSettings> FollowCommand::Parse(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string word;
  FollowSettings s;
  std::vector<std::string> words;
  while (in >> word) words.push_back(word);
  if (words.empty()) return Parsed<FollowSettings>::Nothing();
  const auto number = [](const std::string& t, double& v) {
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return end && *end == 0 && std::isfinite(v) && v > 0;
  };
  std::size_t at = 0;
  if (!number(words[at++], s.span)) return Parsed<FollowSettings>::Error("Follow: the span is a positive number");
  if (at < words.size() && (words[at] == "p" || words[at] == "points")) {
    s.points = true;
    ++at;
    if (s.span < 2) return Parsed<FollowSettings>::Error("Follow: at least 2 points");
  }
  if (at < words.size() && (words[at] != "every" || at + 2 != words.size() || !number(words[at + 1], s.interval)))
    return Parsed<FollowSettings>::Error("Follow: write the span (60, or 1000 p) and then every SECONDS");
  s.interval = std::clamp(s.interval, 0.01, 3600.0);
  return s;
}

CommandOutcome FollowCommand::Run(CommandContext& context, const FollowSettings& settings) {
  Dataset* d = context.Plot().ActiveDataset();
  if (!d || (!d->Remote() && !d->ReadFromText()))
    return Failure("Follow follows a dataset read from a text file or kept in a database; the active one is neither.");
  FollowState& follow = context.Following();
  follow = FollowState{d, settings, std::nullopt};
  FollowLook(context);
  if (!follow.dataset) return Cancelled();  // said already
  context.Services().SetFollowTimer(settings.interval);
  return Done("Following " + d->GetName() + " (zoom or pan to stop).");
}

void FollowLook(CommandContext& context) {
  FollowState& follow = context.Following();
  Dataset* d = follow.dataset;
  if (!d) return;
  PlotState& plot = context.Plot();
  if (context.Data().IndexOf(d) < 0 || !plot.List().FindByDataset(d)) {
    Stop(context, "Following stopped: the dataset is no longer plotted.");
    return;
  }
  if (follow.shown && plot.CurrentWindow() != *follow.shown) {
    Stop(context, "Following stopped: the view was moved. View > Follow follows again.");
    return;
  }
  std::array<float, 4> window{};
  if (auto* remote = dynamic_cast<ClickHouseRemote*>(d->Remote())) {
    float* e = d->GetExtrema();
    long long added = 0;
    float low = 0;
    std::string error;
    if (!remote->Grow(e[1], e, added, error) ||
        (follow.settings.points && !remote->NthLastX(static_cast<long long>(follow.settings.span), low, error))) {
      Stop(context, "Following stopped: " + remote->Where() + ": " + error);
      return;
    }
    window = {follow.settings.points ? low : static_cast<float>(e[1] - follow.settings.span), e[1], e[2], e[3]};
  } else {
    if (!ReadMore(context, *d)) return;
    window = NewestHere(*d, follow.settings);
  }
  if (!(window[1] > window[0])) window[1] = window[0] + 1;
  if (!(window[3] > window[2])) window[2] -= 0.5f, window[3] += 0.5f;
  if (!follow.shown) plot.PushView(VIEW_CARTESIAN, window);
  else if (window != *follow.shown) plot.SetCurrentWindow(window);
  follow.shown = plot.CurrentWindow();
}

}  // namespace torven
