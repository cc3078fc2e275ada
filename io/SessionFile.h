// Session files (.tvs): every dataset at full size and precision with its error bars, and
// the settings that rebuild the figure, in one HDF5 file that any HDF5 tool reads:
//
//   /                   attributes format = "Torven session", version = 1
//   /datasets/NAME      a group per dataset (NAME its name, "/" written %2F and "%" %25, a
//                       repeated name followed by " #2", " #3", …), attributes name (UTF-8),
//                       header, file (what it was read from), columns ("x y" or "x re im"),
//                       index (its place in the workspace, from 0); when x is time,
//                       time_origin (float64 seconds since 1970 UTC: x is seconds after it)
//                       and time_zone (float64 seconds east of UTC the labels are written in)
//     points            float32 [points][2] (x, y) or [points][3] (x, re, im), bit for bit
//     errors/x_low, x_high, y_low, y_high   float32 [points], those the dataset has
//   /settings           an attribute per setting: a UTF-8 text or a float64 array
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Dataset.h"
#include "io/WriteResult.h"

namespace torven {

constexpr const char* SESSION_FORMAT = "Torven session";
constexpr int SESSION_VERSION = 1;

// Named settings: texts and numbers (a number alone is an array of one).
struct SessionSettings {
  std::map<std::string, std::string> texts;
  std::map<std::string, std::vector<double>> numbers;
  bool operator==(const SessionSettings&) const = default;
};

// The file at path holds the datasets in order and the settings, or is as it was (a failed
// write never costs the old file); the message names the file and the reason.
WriteResult WriteSessionFile(const std::string& path, const std::vector<const Dataset*>& datasets,
                             const SessionSettings& settings);

struct SessionContent {
  std::vector<std::unique_ptr<Dataset>> datasets;  // in the workspace's order
  SessionSettings settings;
  std::string error;  // why nothing was read, naming the file ("" when read)
};

// Everything the file holds, or nothing and the reason.
SessionContent ReadSessionFile(const std::string& path);

}  // namespace torven
