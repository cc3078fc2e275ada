// Text with superscripts, subscripts, Greek letters and symbols: parsing and drawing.
#include "plot/RichText.h"

#include <algorithm>
#include <cctype>

namespace torven {

namespace {

struct Symbol {
  const char* name;
  const char* text;  // UTF-8
  const char* flat;  // in Latin-1's reach: the character, or a spelled name
};

// \mu is the micro sign, as in units (µs), which Latin-1 also has.
constexpr Symbol kSymbols[] = {
    {"alpha", "\u03b1", "alpha"},   {"beta", "\u03b2", "beta"},       {"gamma", "\u03b3", "gamma"},
    {"delta", "\u03b4", "delta"},   {"epsilon", "\u03b5", "epsilon"}, {"zeta", "\u03b6", "zeta"},
    {"eta", "\u03b7", "eta"},       {"theta", "\u03b8", "theta"},     {"iota", "\u03b9", "iota"},
    {"kappa", "\u03ba", "kappa"},   {"lambda", "\u03bb", "lambda"},   {"mu", "\u00b5", "\u00b5"},
    {"nu", "\u03bd", "nu"},         {"xi", "\u03be", "xi"},           {"omicron", "\u03bf", "omicron"},
    {"pi", "\u03c0", "pi"},         {"rho", "\u03c1", "rho"},         {"sigma", "\u03c3", "sigma"},
    {"tau", "\u03c4", "tau"},       {"upsilon", "\u03c5", "upsilon"}, {"phi", "\u03c6", "phi"},
    {"chi", "\u03c7", "chi"},       {"psi", "\u03c8", "psi"},         {"omega", "\u03c9", "omega"},
    {"Alpha", "\u0391", "A"},       {"Beta", "\u0392", "B"},          {"Gamma", "\u0393", "Gamma"},
    {"Delta", "\u0394", "Delta"},   {"Epsilon", "\u0395", "E"},       {"Zeta", "\u0396", "Z"},
    {"Eta", "\u0397", "H"},         {"Theta", "\u0398", "Theta"},     {"Iota", "\u0399", "I"},
    {"Kappa", "\u039a", "K"},       {"Lambda", "\u039b", "Lambda"},   {"Mu", "\u039c", "M"},
    {"Nu", "\u039d", "N"},          {"Xi", "\u039e", "Xi"},           {"Omicron", "\u039f", "O"},
    {"Pi", "\u03a0", "Pi"},         {"Rho", "\u03a1", "P"},           {"Sigma", "\u03a3", "Sigma"},
    {"Tau", "\u03a4", "T"},         {"Upsilon", "\u03a5", "Upsilon"}, {"Phi", "\u03a6", "Phi"},
    {"Chi", "\u03a7", "X"},         {"Psi", "\u03a8", "Psi"},         {"Omega", "\u03a9", "Omega"},
    {"pm", "\u00b1", "\u00b1"},     {"mp", "\u2213", "-+"},           {"deg", "\u00b0", "\u00b0"},
    {"times", "\u00d7", "\u00d7"},  {"cdot", "\u00b7", "\u00b7"},     {"div", "\u00f7", "\u00f7"},
    {"AA", "\u00c5", "\u00c5"},     {"infty", "\u221e", "inf"},       {"approx", "\u2248", "~"},
    {"le", "\u2264", "<="},         {"ge", "\u2265", ">="},           {"ne", "\u2260", "!="},
    {"partial", "\u2202", "d"},     {"hbar", "\u0127", "hbar"},       {"propto", "\u221d", "~"},
    {"to", "\u2192", "->"},         {"sqrt", "\u221a", "sqrt"},       {"prime", "\u2032", "'"},
};

const Symbol* FindSymbol(std::string_view name) {
  for (const Symbol& s : kSymbols)
    if (name == s.name) return &s;
  return nullptr;
}

// The length of the UTF-8 character that starts with byte b (1 for a stray byte).
std::size_t CharLength(unsigned char b) {
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

class Parser {
 public:
  // flat: symbols as their Latin-1 forms (for FlatText).
  Parser(std::string_view text, bool flat) : m_text(text), m_flat(flat) {}

  std::vector<TextRun> Runs() {
    Parse(0, m_text.size(), 0);
    return std::move(m_runs);
  }

 private:
  void Append(std::string_view piece, int level) {
    if (!m_runs.empty() && m_runs.back().level == level)
      m_runs.back().text += piece;
    else
      m_runs.push_back({std::string(piece), level});
  }

  // One escape or command at i (text[i] is '\'): appended; the index after it.
  std::size_t Command(std::size_t i, std::size_t end, int level) {
    if (i + 1 >= end) {
      Append("\\", level);
      return end;
    }
    const char next = m_text[i + 1];
    if (next == '^' || next == '_' || next == '\\' || next == '{' || next == '}') {
      Append(m_text.substr(i + 1, 1), level);
      return i + 2;
    }
    std::size_t j = i + 1;
    while (j < end && std::isalpha(static_cast<unsigned char>(m_text[j]))) ++j;
    const std::string_view name = m_text.substr(i + 1, j - i - 1);
    if (const Symbol* s = name.empty() ? nullptr : FindSymbol(name)) {
      Append(m_flat ? s->flat : s->text, level);
      // A space after a letter or unit only ends its name, as in TeX ("\\mu s" is µs); after
      // an operator it stays ("2 \\times 3").
      constexpr std::string_view kOperators[] = {"pm", "mp", "times", "cdot", "div", "approx",
                                                 "le", "ge", "ne", "to", "propto"};
      const bool op = std::find(std::begin(kOperators), std::end(kOperators), name) != std::end(kOperators);
      return !op && j < end && m_text[j] == ' ' ? j + 1 : j;
    }
    Append(m_text.substr(i, j - i), level);  // not a command: the text as typed
    return j;
  }

  // The index of the brace that closes the one at i, or end when none does (the group then
  // runs to the end).
  std::size_t GroupClose(std::size_t i, std::size_t end) const {
    int depth = 0;
    for (std::size_t j = i; j < end; ++j) {
      if (m_text[j] == '\\') {
        ++j;
      } else if (m_text[j] == '{') {
        ++depth;
      } else if (m_text[j] == '}' && --depth == 0) {
        return j;
      }
    }
    return end;
  }

  void Parse(std::size_t i, std::size_t end, int level) {
    while (i < end) {
      const char c = m_text[i];
      if (c == '\\') {
        i = Command(i, end, level);
      } else if ((c == '^' || c == '_') && i + 1 < end) {
        const int script = level != 0 ? level : c == '^' ? 1 : -1;
        const std::size_t at = i + 1;
        if (m_text[at] == '{') {
          const std::size_t close = GroupClose(at, end);
          Parse(at + 1, close, script);
          i = std::min(close + 1, end);
        } else if (m_text[at] == '\\') {
          i = Command(at, end, script);
        } else {
          const std::size_t n = std::min(CharLength(m_text[at]), end - at);
          Append(m_text.substr(at, n), script);
          i = at + n;
        }
      } else {
        Append(m_text.substr(i, 1), level);
        ++i;
      }
    }
  }

  std::string_view m_text;
  bool m_flat;
  std::vector<TextRun> m_runs;
};

}  // namespace

std::string LiteralText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '^' || c == '_' || c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

bool IsPlainText(std::string_view text) {
  return text.find_first_of("^_\\") == std::string_view::npos;
}

std::vector<TextRun> ParseRichText(std::string_view text) { return Parser(text, false).Runs(); }

std::string FlatText(std::string_view text) {
  std::string flat;
  for (const TextRun& run : Parser(text, true).Runs()) {
    if (run.level == 0) {
      flat += run.text;
    } else if (run.level > 0 && (run.text == "2" || run.text == "3" || run.text == "1")) {
      flat += run.text == "2" ? "\u00b2" : run.text == "3" ? "\u00b3" : "\u00b9";
    } else {
      flat += run.level > 0 ? "^" : "_";
      const auto characters = std::count_if(run.text.begin(), run.text.end(), [](char b) {
        return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
      });
      flat += characters > 1 ? "(" + run.text + ")" : run.text;
    }
  }
  return flat;
}

namespace {

// Calls draw(run, along, across, width) for each run with its place along the line and
// across it (down from the line's top), the run's font selected; font selected again after.
template <class Draw>
int ForEachRun(Surface& surface, const Font& font, std::string_view text, Draw draw) {
  const int height = surface.GetTextMetrics().height;
  Font script = font;
  script.pointSize = std::max(1, (font.pointSize > 0 ? font.pointSize : 100) * 7 / 10);
  int along = 0;
  for (const TextRun& run : ParseRichText(text)) {
    surface.SelectFont(run.level == 0 ? font : script);
    const int scriptHeight = surface.GetTextMetrics().height;
    // Raised: its top a sixth of a line above the line's; lowered: its bottom as far below.
    const int across = run.level == 0 ? 0 : run.level > 0 ? -height / 6
                                                           : height - scriptHeight + height / 6;
    const int width = surface.TextWidth(run.text);
    draw(run, along, across);
    along += width;
  }
  surface.SelectFont(font);
  return along;
}

}  // namespace

void DrawRichText(Surface& surface, const Font& font, int x, int y, std::string_view text) {
  if (IsPlainText(text)) return surface.TextOut(x, y, text);
  if (!surface.RaisesText()) return surface.TextOut(x, y, FlatText(text));
  const bool upwards = font.angle == 900;
  ForEachRun(surface, font, text, [&](const TextRun& run, int along, int across) {
    if (upwards)
      surface.TextOut(x + across, y - along, run.text);
    else
      surface.TextOut(x + along, y + across, run.text);
  });
}

int RichTextWidth(Surface& surface, const Font& font, std::string_view text) {
  if (IsPlainText(text)) return surface.TextWidth(text);
  if (!surface.RaisesText()) return surface.TextWidth(FlatText(text));
  return ForEachRun(surface, font, text, [](const TextRun&, int, int) {});
}

}  // namespace torven
