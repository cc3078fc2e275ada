// Following data that keeps coming.
#include "app/Follow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <sstream>

#include "data/Workspace.h"
#include "io/ClickHouseRemote.h"
#include "io/GrowingFile.h"
#include "plot/PlotState.h"

namespace torven {

namespace {

// Six significant digits with trailing zeros dropped, so 60 gives "60" and 0.05 gives "0.05": text
// that Parse can read back as a number.
std::string Shortest(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// Resetting the state is how the callers learn of the end: FollowLook returns at once on a null
// dataset, and Run, which makes the first look itself, reports Cancelled. An empty why stops
// without a word.
void Stop(CommandContext& context, const std::string& why) {
  FollowState& follow = context.Following();
  follow = FollowState{};
  context.Services().SetFollowTimer(0);
  if (!why.empty()) context.Services().SetPaneText(0, why);
}

// Whether d left the workspace or the plot (a look read beside the window meanwhile): following
// stops, said.
bool Gone(CommandContext& context, const Dataset* d) {
  // d is only looked up here, never dereferenced, so a pointer kept from before a stoppable read
  // can be asked about. Callers must ask before they touch the dataset again.
  if (context.Data().IndexOf(d) >= 0 && context.Plot().List().FindByDataset(d)) return false;
  Stop(context, "Following stopped: the dataset is no longer plotted.");
  return true;
}

// The dataset's points replaced by points (its name, file, time and reading kept).
bool Replace(Dataset& d, const std::vector<float>& points, const std::optional<TimeScale>& time,
             const TextOrigin& origin) {
  // The new contents are built in full beside the old ones and swapped in at the end: a failure on
  // the way leaves d with its old points and origin. d itself stays the same object, so the plot
  // and FollowState keep valid pointers. points holds x, y pairs, hence half its size as the
  // count.
  std::unique_ptr<Dataset> fresh =
      NewDataset<RealDataset>(static_cast<int>(points.size() / 2), d.GetName(), d.GetHeader());
  if (!fresh) return false;
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  if (!points.empty()) std::memcpy(fresh->GetPoints(), points.data(), points.size() * sizeof(float));
  fresh->SetFile(d.GetFile());
  fresh->SetUnsaved(d.IsUnsaved());
  fresh->SetXTime(time);
  fresh->ComputeExtrema();
  if (!d.SwapContents(*fresh)) return false;
  d.SetReadFromText(origin);
  return true;
}

// Adds the points to d in place as a rule (the new points alone are looked at); a dataset
// that cannot grow so is made again with them. false when there is no memory for them.
bool Append(Dataset& d, const std::vector<float>& points, const TextOrigin& origin) {
  // The count is in points, not floats: six floats are three points.
  if (d.AppendPoints(points.data(), static_cast<int>(points.size() / 2))) {
    d.SetReadFromText(origin);
    return true;
  }
  // The product is taken in size_t, as twice the point count could overflow an int.
  std::vector<float> all(d.GetPoints(), d.GetPoints() + 2 * static_cast<std::size_t>(d.GetPointCount()));
  all.insert(all.end(), points.begin(), points.end());
  return Replace(d, all, d.XTime(), origin);
}

// What a text file gained, added to d; false (said) when it cannot be read. The file is read
// beside the window, a bounded piece a look (Esc stops it).
bool ReadMore(CommandContext& context, Dataset& d) {
  // The work beside the window gets copies of all it needs and writes only to g, since d may be
  // dropped while it runs. d must have a text origin, which is dereferenced here. Leaving the
  // switch by break means that memory ran out.
  Growth g;
  const std::string path = d.GetFile();
  const TextOrigin origin = *d.ReadFromText();
  const std::optional<TimeScale> time = d.XTime();
  const long long rows = d.GetPointCount();
  const std::atomic<bool>* stop = context.Cancel().Flag();
  context.RunStoppable([&] { g = ReadGrowth(path, origin, time, rows, stop); });
  if (Gone(context, &d)) return false;
  switch (g.kind) {
    case Growth::Kind::None:
      d.SetReadFromText(g.origin);  // how far the line being written was looked through
      return true;
    case Growth::Kind::Failed:
      Stop(context, g.error == "stopped" ? "Following stopped."
                                         : "Following stopped: " + d.GetFile() + " cannot be read: " + g.error);
      return false;
    case Growth::Kind::Ended:
      // The rows ahead of the line that ended the data are kept before following stops. The false
      // returned then makes FollowLook leave the window where it is.
      if (!g.points.empty() && !Append(d, g.points, g.origin)) break;
      Stop(context, "Following stopped: the data of " + d.GetFile() +
                        " ends at a line that is no row of it (a blank line, & or fewer numbers), as opening it reads it.");
      return false;
    case Growth::Kind::Restarted:
      // The file no longer continues what was read, so its points take the place of the old ones
      // instead of joining them, with the time scale found in this reading.
      if (!Replace(d, g.points, g.time, g.origin)) break;
      context.Services().SetPaneText(0, d.GetFile() + " was cut short or replaced: read again from its start.");
      return true;
    case Growth::Kind::Appended:
      if (Append(d, g.points, g.origin)) return true;
      break;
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
  // With 5000 points and a span of 1000 the window starts at the x of point 4000; with 300 points
  // the span is cut to 300 and it starts at point 0. The minimum is taken as a double, so a huge
  // span never reaches the conversion to int.
  float low = s.points ? p[2 * std::max(0, n - static_cast<int>(std::min<double>(s.span, n)))]
                       : static_cast<float>(high - s.span);
  float y0 = INFINITY, y1 = -INFINITY;
  for (int i = n - 1; i >= 0; --i) {
    const float x = p[2 * i], y = p[2 * i + 1];
    // In sorted data all earlier points lie left of the window too, so a look costs only the
    // points shown. Unsorted data is scanned to its start.
    if (d.IsSortedByX() && x < low) break;
    if (x >= low && x <= high && std::isfinite(y)) y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  // Still inverted when no point in the window has a finite y: the y range of the whole dataset is
  // used then.
  if (!(y0 <= y1)) y0 = e[2], y1 = e[3];
  return {low, high, y0, y1};
}

}  // namespace

Question FollowCommand::Ask(CommandContext& context) {
  const Dataset* d = context.Plot().ActiveDataset();
  const auto w = context.Plot().CurrentWindow();
  const bool remote = d && d->Remote();
  // The width of the current x window is offered as the span: a view from 0 to 60 gives "60 every
  // 0.05". A database is asked less often than a file.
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
  // The whole word must be a finite number above zero, so "60s", "inf" and "0" are refused.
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
  // "1000 p every 0.5" arrives here with at = 2 of four words: "every" must be followed by exactly
  // one more word. The size is tested before words[at + 1] is read. Without this part the interval
  // stays at 1 second.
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
  // No window is shown yet, which tells the first look to push a view instead of comparing with
  // one.
  follow = FollowState{d, settings, std::nullopt};
  // The first look runs before the timer is set: if it stops following, no timer is left running
  // for it.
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
  if (Gone(context, d)) return;
  // An exact comparison: a difference of any size from the window the last look left counts as a
  // move by the user.
  if (follow.shown && plot.CurrentWindow() != *follow.shown) {
    Stop(context, "Following stopped: the view was moved. Plot > View > Follow follows again.");
    return;
  }
  std::array<float, 4> window{};
  if (auto* remote = dynamic_cast<ClickHouseRemote*>(d->Remote())) {
    // Asked beside the window (a slow server must not freeze it), on a copy of the extrema
    // that the window may paint with meanwhile.
    float* e = d->GetExtrema();
    float extrema[4] = {e[0], e[1], e[2], e[3]};
    long long added = 0;
    float low = 0;
    std::string error;
    bool grown = false;
    const std::atomic<bool>* stop = context.Cancel().Flag();
    const FollowSettings settings = follow.settings;
    context.RunStoppable([&] {
      // The x of the Nth last row is asked for only in points mode, and only once Grow has
      // succeeded.
      grown = remote->Grow(extrema[1], extrema, added, error, stop) &&
              (!settings.points || remote->NthLastX(static_cast<long long>(settings.span), low, error, stop));
    });
    // e points into the dataset, so this test must come before the copy back through it.
    if (Gone(context, d)) return;
    if (!grown) {
      Stop(context, error == "stopped" ? "Following stopped." : "Following stopped: " + remote->Where() + ": " + error);
      return;
    }
    std::copy(extrema, extrema + 4, e);
    window = {follow.settings.points ? low : static_cast<float>(e[1] - follow.settings.span), e[1], e[2], e[3]};
  } else {
    if (!ReadMore(context, *d)) return;
    window = NewestHere(*d, follow.settings);
  }
  // A single x (5 to 5) would leave no width, so it becomes 5 to 6; a flat y of 3 becomes 2.5 to
  // 3.5. The negated comparisons also catch NaN.
  if (!(window[1] > window[0])) window[1] = window[0] + 1;
  if (!(window[3] > window[2])) window[2] -= 0.5f, window[3] += 0.5f;
  // Only the first look adds a view; later ones change it in place, so the view stack does not
  // grow with each look.
  if (!follow.shown) plot.PushView(VIEW_CARTESIAN, window);
  else if (window != *follow.shown) plot.SetCurrentWindow(window);
  // Read back from the plot, not taken from window, so that the next look compares with what the
  // plot really holds.
  follow.shown = plot.CurrentWindow();
}

}  // namespace torven
