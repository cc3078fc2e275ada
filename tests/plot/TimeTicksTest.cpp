// Ticks of a time axis at round steps from a millisecond to decades, in UTC and at an offset,
// and the date written once where it changes.
#include "plot/TimeTicks.h"

#include <gtest/gtest.h>

using namespace torven;

namespace {

// Checks where time ticks fall and how they are written, for spans counted in seconds from an
// origin. At turns the origin's text into a TimeScale with a zone offset in seconds; the tests
// pass that scale to MakeTimeTicks and then, with the ticks it gave, to TimeLabels, so both work
// from the same origin and zone. Tick values are compared as seconds from the origin, labels as
// local clock text.
TimeScale At(const char* origin, int zone = 0) {
  TimeScale scale{0, zone};
  // A text that does not parse is reported with its origin, but the scale is still returned and
  // the caller's checks go on.
  EXPECT_TRUE(ParseDateTime(origin, scale.origin)) << origin;
  return scale;
}

}  // namespace

// Ticks are round in local clock time, not in seconds from the origin: an hour from 14:03:05 has
// its first tick at 14:10, 415 seconds in. With a zone of 19800 (five and a half hours) the same
// instant reads 19:40.
TEST(TimeTicks, RoundStepsFromMillisecondsToDecades) {
  const struct {
    const char* origin;
    double span;        // seconds shown from the origin on
    int zone;
    std::vector<std::string> labels;  // the first three
  } cases[] = {
      {"2026-12-17T14:03:05.2503Z", 0.01, 0, {"2026-12-17 14:03:05.251", "14:03:05.252", "14:03:05.253"}},
      {"2026-12-17T14:03:05.25Z", 1, 0, {"2026-12-17 14:03:05.3", "14:03:05.4", "14:03:05.5"}},
      {"2026-12-17T14:03:05Z", 100, 0, {"2026-12-17 14:03:10", "14:03:20", "14:03:30"}},
      {"2026-12-17T14:03:05Z", 3600, 0, {"2026-12-17 14:10", "14:20", "14:30"}},
      {"2026-12-17T14:03:05Z", 3600, 3600, {"2026-12-17 15:10", "15:20", "15:30"}},
      {"2026-12-17T14:03:05Z", 3600, 19800, {"2026-12-17 19:40", "19:50", "20:00"}},
      {"2026-12-17T14:03:05Z", 86400, 0, {"2026-12-17 15:00", "18:00", "21:00"}},
      {"2026-12-17T14:03:05Z", 10 * 86400, 0, {"2026-12-18", "2026-12-19", "2026-12-20"}},
      {"2026-12-17T14:03:05Z", 365 * 86400, 0, {"2027-01", "2027-03", "2027-05"}},
      {"2026-12-17T14:03:05Z", 3 * 365 * 86400, 0, {"2027-01", "2027-07", "2028-01"}},
      {"1996-12-17T14:03:05Z", 30 * 365.25 * 86400, 0, {"2000", "2005", "2010"}},
  };
  for (const auto& c : cases) {
    const TimeScale scale = At(c.origin, c.zone);
    const TimeTicks ticks = MakeTimeTicks(0, c.span, scale, 10);
    // ASSERT, not EXPECT: taking three labels below would run past the end of a shorter list.
    ASSERT_GE(ticks.values.size(), 3u) << c.origin << " " << c.span;
    EXPECT_LE(ticks.values.size(), 31u) << c.span;
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
      EXPECT_GE(ticks.values[i], -1e-9) << c.span;
      EXPECT_LE(ticks.values[i], c.span + 1e-9) << c.span;
      // Only rising order is asked, since calendar steps differ in seconds: 2027-01 to 2027-03 is
      // 59 days, 2027-03 to 2027-05 is 61.
      if (i) EXPECT_GT(ticks.values[i], ticks.values[i - 1]);
    }
    const std::vector<std::string> labels = TimeLabels(ticks, scale);
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3), c.labels) << c.span;
  }
  // Reversed and empty ranges.
  EXPECT_EQ(MakeTimeTicks(100, 0, At("2026-12-17"), 10).values, MakeTimeTicks(0, 100, At("2026-12-17"), 10).values);
  EXPECT_TRUE(MakeTimeTicks(5, 5, At("2026-12-17"), 10).values.empty());
}

TEST(TimeTicks, TheDateIsWrittenWhereItChangesAmongTheLabelled) {
  const TimeScale scale = At("2026-12-17T20:00:00Z");
  const TimeTicks ticks = MakeTimeTicks(0, 8 * 3600, scale, 8);  // hourly, over midnight
  // The expected lists below hold nine labels, 20:00 to 04:00 with both ends, which needs exactly
  // hourly ticks.
  ASSERT_EQ(ticks.step, 3600);
  EXPECT_EQ(TimeLabels(ticks, scale),
            (std::vector<std::string>{"2026-12-17 20:00", "21:00", "22:00", "23:00", "2026-12-18 00:00", "01:00",
                                      "02:00", "03:00", "04:00"}));
  // Every third labelled: the date again at the first label of the new day.
  EXPECT_EQ(TimeLabels(ticks, scale, 3),
            (std::vector<std::string>{"2026-12-17 20:00", "", "", "23:00", "", "", "2026-12-18 02:00", "", ""}));
  // A last argument of 0.01 shows two decimals, one of 2 whole seconds; the zone of -3600 turns
  // 21:00 into 20:00.
  EXPECT_EQ(ReadoutTime(3600.25, scale, 0.01), "2026-12-17 21:00:00.25 UTC");
  EXPECT_EQ(ReadoutTime(3600.25, {scale.origin, -3600}, 2), "2026-12-17 20:00:00 -01:00");
}
