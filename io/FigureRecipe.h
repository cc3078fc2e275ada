// The recipe a picture file carries: a PNG's "Torven recipe" text chunk, or the recipe element
// of an SVG's metadata or a PDF's XMP packet. Read in bounded time and memory from a file that
// anyone may have made.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

namespace torven {

// The key of a PNG's international text chunk, and the element around the recipe in XML.
constexpr const char* kFigureRecipeKey = "Torven recipe";
constexpr const char* kFigureRecipeOpen = "<torven:recipe xmlns:torven=\"urn:torven:recipe\">";
constexpr const char* kFigureRecipeClose = "</torven:recipe>";
// The most recipe text taken from a picture (a figure's recipe is a few kB).
constexpr std::size_t kFigureRecipeMax = 16u << 20;

// The recipe in the file at path; nothing when it carries none, the file is no regular file
// (a pipe or a device may never end), the recipe is longer than kFigureRecipeMax, or *stop
// was set while the file was searched.
std::optional<std::string> ReadFigureRecipe(const std::string& path,
                                            const std::atomic<bool>* stop = nullptr);

// XML text with its five entities made characters again (&amp; last).
std::string XmlUnescaped(std::string text);

// Text for a terminal: control characters (but line feeds and tabs) written as \xNN, so that a
// recipe's line cannot move the cursor, erase what was printed or send the terminal commands.
std::string TerminalSafe(const std::string& text);

}  // namespace torven
