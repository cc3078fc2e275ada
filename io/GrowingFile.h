// A text data file that keeps growing while it is looked at: the lines it gained since it was
// last read, read by the rules its first reading read its lines with; or, when it was cut
// short or replaced, the whole file read again. Each look reads a bounded piece.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "data/TextOrigin.h"
#include "data/TimeText.h"

namespace torven {

// At most this many new bytes are looked at in one look; the rest waits for the next.
constexpr unsigned long long kGrowthPiece = 16ull << 20;

struct Growth {
  enum class Kind {
    None,       // nothing new (or only a line not yet ended)
    Appended,   // points holds the rows of the new lines
    Ended,      // points holds the rows before a line that ends the data (as a first reading
                // would end it there): nothing after it is read
    Restarted,  // cut short or replaced: points holds every row, read again from the start
    Failed,     // gone, unreadable or no regular file: error says why
  };
  Kind kind = Kind::None;
  std::vector<float> points;       // x, y pairs
  std::optional<TimeScale> time;   // of a file read again
  TextOrigin origin;               // where the next reading starts (kept for None too)
  std::string error;
};

// What the file at path gained since origin.end; rowsHeld is the rows read so far (the row
// number of a file without an x column goes on from it), time the scale x was read with.
// Reading ends early, as Failed with error "stopped", once *stop is set.
Growth ReadGrowth(const std::string& path, const TextOrigin& origin, const std::optional<TimeScale>& time,
                  long long rowsHeld, const std::atomic<bool>* stop = nullptr);

}  // namespace torven
