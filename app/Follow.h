// View > Follow: the x window kept on the newest data of the active dataset (the last span of
// x, or the last points) while the data keeps coming: lines a text file gains, rows a
// ClickHouse table gains (x beyond the last seen), looked for at a chosen interval. Any
// zoom or pan ends it; Follow starts it again.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/Command.h"

namespace torven {

class Dataset;

struct FollowSettings {
  double span = 0;        // of x; or, with points, how many points
  bool points = false;
  double interval = 1;    // seconds between looks
};

// What is being followed, kept by the window.
struct FollowState {
  Dataset* dataset = nullptr;  // null: nothing is followed
  FollowSettings settings;
  std::optional<std::array<float, 4>> shown;  // the window set by the last look
};

struct FollowCommand {
  using Params = FollowSettings;
  static Question Ask(CommandContext& context);
  // "60" (the last 60 of x), "1000 p" (the last 1000 points), either with "every 0.5".
  static Parsed<FollowSettings> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const FollowSettings& settings);
};

// One look at the followed dataset: what it gained read, and the window moved to its
// newest data; following ends (said in the status bar) when the user moved the view, the
// dataset went, or its data cannot be read.
void FollowLook(CommandContext& context);

}  // namespace torven
