// A text data file that keeps growing while it is looked at: the lines it gained since it was
// last read, read as the first reading read its lines; or, when it was cut short or replaced,
// the whole file read again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/TextOrigin.h"
#include "data/TimeText.h"

namespace torven {

struct Growth {
  enum class Kind {
    None,       // nothing new (or only a line not yet ended)
    Appended,   // points holds the rows of the new lines
    Restarted,  // cut short or replaced: points holds every row, read again from the start
    Failed,     // gone or unreadable: error says why
  };
  Kind kind = Kind::None;
  std::vector<float> points;       // x, y pairs
  std::optional<TimeScale> time;   // of a file read again
  TextOrigin origin;               // where the next reading starts
  std::string error;
};

// What the file at path gained since origin.end; rowsHeld is the rows read so far (the row
// number of a file without an x column goes on from it), time the scale x was read with.
Growth ReadGrowth(const std::string& path, const TextOrigin& origin, const std::optional<TimeScale>& time,
                  long long rowsHeld);

}  // namespace torven
