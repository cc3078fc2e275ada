// The recipe of a picture from anyone: found in PNG, SVG and PDF files, refused from what is
// no regular file or holds more than a recipe may, and shown to a terminal without its controls.
#include "io/FigureRecipe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>

#include "TempDir.h"

using namespace torven;

namespace {

std::string BigEndian(std::uint32_t v) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(v >> (24 - 8 * i));
  return bytes;
}

// A PNG's signature and chunks (the reader checks no CRC: four zero bytes stand for it).
std::string Png(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::string png = "\x89PNG\r\n\x1a\n";
  for (const auto& [type, data] : chunks) png += BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + std::string(4, '\0');
  return png;
}

std::string RecipeChunk(const std::string& text) { return std::string(kFigureRecipeKey) + std::string(5, '\0') + text; }

}  // namespace

TEST(FigureRecipe, FoundInEachKindOfPictureAndOnlyThere) {
  TempDir dir;
  const std::string recipe = "\\ Torven recipe\n\" a&b <c>\" COUNT OPEN\n";
  const std::string ihdr(13, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> found;
  } cases[] = {
      {"PNG", Png({{"IHDR", ihdr}, {"tEXt", "Other\0x"}, {"iTXt", RecipeChunk(recipe)}, {"IEND", ""}}), recipe},
      {"PNG without one", Png({{"IHDR", ihdr}, {"IEND", ""}}), std::nullopt},
      {"PNG after its end", Png({{"IHDR", ihdr}, {"IEND", ""}, {"iTXt", RecipeChunk(recipe)}}), std::nullopt},
      {"PNG whose chunk runs past the file", Png({{"IHDR", ihdr}}) + BigEndian(4000) + "iTXt" + RecipeChunk(recipe),
       std::nullopt},
      {"SVG", std::string("<svg><metadata>") + kFigureRecipeOpen + "\\ Torven recipe\n&quot; a&amp;b &lt;c&gt;&quot; COUNT OPEN\n" +
                  kFigureRecipeClose + "</metadata></svg>",
       recipe},
      {"SVG never closed", std::string("<svg>") + kFigureRecipeOpen + "1 2", std::nullopt},
      {"text without one", std::string(3 << 20, 'x'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFigureRecipe(dir.Write("f", c.bytes)), c.found) << c.what;
  // The opening tag across the reader's pieces of 1 MiB.
  const std::string split = std::string((1 << 20) - 10, ' ') + kFigureRecipeOpen + "x" + kFigureRecipeClose;
  EXPECT_EQ(ReadFigureRecipe(dir.Write("f", split)), "x");
}

TEST(FigureRecipe, WhatIsNoPictureOrHoldsTooMuchIsRefusedAtOnce) {
  TempDir dir;
  EXPECT_EQ(ReadFigureRecipe("/dev/zero"), std::nullopt);
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  EXPECT_EQ(ReadFigureRecipe(dir / "fifo.png"), std::nullopt);
  EXPECT_EQ(ReadFigureRecipe(dir / "none.png"), std::nullopt);
  const std::string tooLong(kFigureRecipeMax + 1, 'a');
  EXPECT_EQ(ReadFigureRecipe(dir.Write("long.png", Png({{"iTXt", RecipeChunk(tooLong)}}))), std::nullopt);
  EXPECT_EQ(ReadFigureRecipe(dir.Write("long.svg", kFigureRecipeOpen + tooLong + kFigureRecipeClose)), std::nullopt);
  // Told to stop: nothing.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(ReadFigureRecipe(dir.Write("s.svg", std::string(kFigureRecipeOpen) + "x" + kFigureRecipeClose), &stop),
            std::nullopt);
}

TEST(FigureRecipe, ControlCharactersAreShownNotSentToTheTerminal) {
  EXPECT_EQ(TerminalSafe("a\tb\nc"), "a\tb\nc");
  EXPECT_EQ(TerminalSafe("\\ x\x1b[2K\x1b[1A\r\x7f"), "\\ x\\x1b[2K\\x1b[1A\\x0d\\x7f");
  EXPECT_EQ(TerminalSafe("\xc2\x9b" "2J \xc3\xa9"), "\\x9b2J \xc3\xa9");  // a C1 CSI; é stays
}
