// The metafile encoder's record stream, read back word by word.
#include "platform/WmfSurface.h"

#include <gtest/gtest.h>

#include "plot/RecordingSurface.h"

namespace {

struct Record {
  std::uint16_t function;
  std::vector<std::uint16_t> params;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
  *os << std::hex << "{" << r.function << ":";
  for (std::uint16_t p : r.params) *os << " " << p;
  *os << "}";
}

std::uint16_t WordAt(const std::vector<std::uint8_t>& b, std::size_t i) {
  return static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
}

// The records after the 9-word header, checking every size field on the way.
std::vector<Record> Records(const std::vector<std::uint8_t>& bytes, std::uint16_t* objects) {
  std::vector<Record> records;
  EXPECT_EQ(bytes.size() % 2, 0u);
  const std::size_t words = bytes.size() / 2;
  EXPECT_EQ(WordAt(bytes, 1), 9);
  EXPECT_EQ(WordAt(bytes, 2), 0x0300);
  EXPECT_EQ(WordAt(bytes, 3) | (WordAt(bytes, 4) << 16), words);
  *objects = WordAt(bytes, 5);
  std::uint32_t largest = 0;
  for (std::size_t i = 9; i < words;) {
    const std::uint32_t size = WordAt(bytes, i) | (WordAt(bytes, i + 1) << 16);
    EXPECT_GE(size, 3u);
    if (size < 3 || i + size > words) break;
    largest = std::max(largest, size);
    Record r{WordAt(bytes, i + 2), {}};
    for (std::size_t k = 3; k < size; ++k) r.params.push_back(WordAt(bytes, i + k));
    records.push_back(r);
    i += size;
  }
  EXPECT_EQ(WordAt(bytes, 6) | (WordAt(bytes, 7) << 16), largest);
  return records;
}

}  // namespace

TEST(WmfSurface, RecordsOfASmallDrawing) {
  RecordingSurface screen;
  WmfSurface wmf(screen, RECT{0, 0, 200, 100}, 96);
  wmf.SelectPen(Pen{PS_DOT, 1, Rgb(255, 0, 0)});
  wmf.MoveTo(1, 2);
  wmf.LineTo(30, -4);
  wmf.SetPixel(5, 6, Rgb(1, 2, 3));
  wmf.IntersectClipRect(RECT{10, 20, 110, 90});
  wmf.SelectFont(Font{120, "Liberation Mono"});
  wmf.TextOut(7, 8, "abc");
  wmf.RemoveClip();
  wmf.Ellipse(1, 2, 3, 4);
  std::uint16_t objects = 0;
  const std::vector<Record> got = Records(wmf.Finish(), &objects);

  std::vector<std::uint16_t> font = {static_cast<std::uint16_t>(-16), 0, 0, 0, 400, 0, 0, 0, 0};
  const std::string face("Liberation Mono", 16);  // 15 letters and the NUL
  for (std::size_t i = 0; i < face.size(); i += 2)
    font.push_back(static_cast<std::uint16_t>(face[i] | (face[i + 1] << 8)));
  const std::vector<Record> expected = {
      {0x020B, {0, 0}},                   // SETWINDOWORG y, x
      {0x020C, {100, 200}},               // SETWINDOWEXT
      {0x0102, {1}},                      // SETBKMODE transparent
      {0x012E, {0}},                      // SETTEXTALIGN
      {0x0209, {0, 0}},                   // SETTEXTCOLOR black
      {0x02FA, {0, 1, 0, 0, 0}},          // the default pen as object 0
      {0x012D, {0}},
      {0x02FC, {0, 0xFFFF, 0xFF, 0}},     // the white brush as object 1
      {0x012D, {1}},
      {0x02FA, {2, 1, 0, 0x00FF, 0}},     // the red dotted pen takes index 2 …
      {0x012D, {2}},
      {0x01F0, {0}},                      // … and the old pen goes
      {0x0214, {2, 1}},                   // MOVETO y, x
      {0x0213, {static_cast<std::uint16_t>(-4), 30}},
      {0x041F, {0x0201, 0x0003, 6, 5}},   // SETPIXEL colour, y, x
      {0x001E, {}},                       // SAVEDC before the clip
      {0x0416, {90, 110, 20, 10}},        // INTERSECTCLIPRECT bottom, right, top, left
      {0x02FB, font},                     // a 12-point font at 96 dpi: 16 pixels
      {0x012D, {0}},
      {0x0521, {3, 'a' | ('b' << 8), 'c', 8, 7}},  // TEXTOUT
      {0x0127, {static_cast<std::uint16_t>(-1)}},  // RESTOREDC, then the objects again
      {0x012D, {2}},
      {0x012D, {1}},
      {0x012D, {0}},
      {0x0418, {4, 3, 2, 1}},             // ELLIPSE bottom, right, top, left
      {0x0000, {}},                       // EOF
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(objects, 3);
  // Metrics come from the attribute surface, with the font selected there too.
  EXPECT_EQ(screen.Calls("SelectFont").size(), 1u);
}

TEST(WmfSurface, ObjectsReplacedWhileClippedGoAfterTheClip) {
  RecordingSurface screen;
  WmfSurface wmf(screen, RECT{0, 0, 10, 10}, 96);
  wmf.IntersectClipRect(RECT{0, 0, 5, 5});
  wmf.SelectPen(Pen{PS_SOLID, 1, Rgb(0, 0, 255)});
  wmf.RemoveClip();
  std::uint16_t objects = 0;
  const std::vector<Record> got = Records(wmf.Finish(), &objects);
  std::vector<std::uint16_t> order;
  for (const Record& r : got)
    if (r.function == 0x01F0 || r.function == 0x0127) order.push_back(r.function);
  // The default pen is deleted only after RESTOREDC: the saved state referred to it.
  EXPECT_EQ(order, (std::vector<std::uint16_t>{0x0127, 0x01F0}));
}
