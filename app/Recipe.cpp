// The recipe of a figure: its steps, inputs and their Forth text.
#include "app/Recipe.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "app/CommandTable.h"
#include "io/Sha256.h"

namespace torven {

namespace {
// Text writes an input line as prefix, path, mark and digest, and RecipeInputs splits it at these
// same two strings, so a change here stops recipes already saved from giving up their inputs.
constexpr const char* kInputPrefix = "\\ input ";
constexpr const char* kDigestMark = " sha256 ";
}  // namespace

// A step without a key leaves m_undone alone, since it made no undo step that could end a redo.
void Recipe::Add(const std::string& lines, const void* undoKey) {
  m_steps.push_back({lines, undoKey, false});
  if (undoKey) m_undone.clear();
}

void Recipe::KeySince(std::size_t first, const void* undoKey) {
  // When the command recorded nothing, first equals the size: there is no step to key, and what
  // could be redone stays.
  if (!undoKey || first >= m_steps.size()) return;
  // Steps that already have a key keep it, and view steps stay without one, so undoing the command
  // never takes a view away.
  for (std::size_t i = first; i < m_steps.size(); ++i)
    if (!m_steps[i].undoKey && !m_steps[i].view) m_steps[i].undoKey = undoKey;
  m_undone.clear();
}

void Recipe::AddView(const std::array<float, 4>& window) {
  std::string line;
  // The window comes as x low, x high, y low, y high, but the word takes the two lows first: {0,
  // 10, -1, 1} is written "0e+00 -1e+00 1e+01 1e+00 VIEW!". Without a precision, to_chars gives
  // the shortest text that reads back as the same float.
  for (float v : {window[0], window[2], window[1], window[3]}) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
    line += std::string(text, end) + " ";
  }
  line += "VIEW!";
  // Only neighbouring views merge; a view with another step after it stays, as that step was made
  // under it.
  if (!m_steps.empty() && m_steps.back().view) m_steps.pop_back();
  m_steps.push_back({line, nullptr, true});
}

void Recipe::Undo(const void* undoKey) {
  if (!undoKey) return;
  // Searched from the newest step back; steps without a key lying after the match keep their
  // place.
  for (std::size_t i = m_steps.size(); i-- > 0;)
    if (m_steps[i].undoKey == undoKey) {
      m_undone.push_back(m_steps[i]);
      m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void Recipe::Redo(const void* undoKey) {
  for (std::size_t i = m_undone.size(); undoKey && i-- > 0;)
    if (m_undone[i].undoKey == undoKey) {
      // Pushed directly and not through Add, which would clear m_undone and lose the other steps
      // still to be redone.
      m_steps.push_back(m_undone[i]);
      m_undone.erase(m_undone.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void Recipe::NoteInput(const std::string& path, const std::string& sha256) {
  // A path read again keeps its first place in the list and takes the newer digest, so each path
  // is listed once.
  for (auto& input : m_inputs)
    if (input.first == path) {
      input.second = sha256;
      return;
    }
  m_inputs.emplace_back(path, sha256);
}

// The whole text becomes a single step without a key, so Undo can't reach into it: "5 COMMAND" and
// "3 SELECT" on two lines end as one step of two lines.
void Recipe::Replace(const std::string& text) {
  m_steps.clear();
  m_undone.clear();
  m_inputs = RecipeInputs(text);
  std::istringstream in(text);
  std::string line, body;
  for (bool first = true; std::getline(in, line); first = false) {
    // Text writes the first line and the input lines itself; kept in the body they would appear
    // twice in the next script.
    if ((first && line == RECIPE_FIRST_LINE) || line.rfind(kInputPrefix, 0) == 0) continue;
    body += line + "\n";
  }
  // Text ends each step with a line end, so the last one is dropped here to keep a script the same
  // over repeated loads.
  if (!body.empty()) body.pop_back();
  if (!body.empty()) m_steps.push_back({body, nullptr, false});
}

// Goes through Replace so that both agree on what a step is: the first line and input lines don't
// count, while another comment line does.
bool Recipe::Bare(const std::string& text) {
  Recipe recipe;
  recipe.Replace(text);
  return recipe.Empty();
}

std::string Recipe::Text() const {
  std::string text = std::string(RECIPE_FIRST_LINE) + "\n";
  // "unreadable" stands in for an empty digest and can't equal a real SHA-256, which is
  // hexadecimal.
  for (const auto& [path, digest] : m_inputs)
    text += kInputPrefix + path + kDigestMark + (digest.empty() ? "unreadable" : digest) + "\n";
  for (const Step& step : m_steps) text += step.lines + "\n";
  return text;
}

// PlainLine asks this too, so a command added to the list is also refused when a figure's recipe
// is checked. A command not listed counts as recorded.
bool RecipeRecords(int id) {
  switch (id) {
    case ID_FILE_OPEN:
    case ID_FILE_SAVE: case ID_FILE_SAVE_WORKSPACE: case ID_FILE_SAVE_SESSION:
    case ID_FILE_SAVE_SESSION_AS: case ID_FILE_SAVE_RECIPE: case ID_FILE_EXPORT:
    case ID_FILE_PRINT: case ID_SAVE_OPTIONS: case ID_COPY_BITMAP: case ID_COPY_METAFILE:
    case ID_EDIT_COPY_DATA: case ID_EDIT_COPY_FIT_REPORT: case ID_EDIT_UNDO: case ID_EDIT_REDO:
    case ID_EXCHANGE_ATTACH: case ID_EXCHANGE_SEND: case ID_APP_EXIT:
      return false;
    default:
      return true;
  }
}

namespace {

// Whether the line, after its leading string answers, is a step of a recorded form.
bool PlainLine(std::string_view line) {
  // The whole word must parse. With real false only digits pass, so "12" is taken while "-1",
  // "1.5" and "1e3" are not.
  const auto number = [](std::string_view word, bool real) {
    if (word.empty()) return false;
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return false;
    return real || word.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (line.empty() || line == "\\" || line.rfind("\\ ", 0) == 0) return true;
  // A step that cannot be made again: the replay ends there, saying so.
  if (line.rfind(std::string(RECIPE_NOT_REPLAYABLE) + " \\ ", 0) == 0) return true;
  // Strings first: " text" COUNT, each followed by ANSWER, or the last by OPEN.
  while (line.rfind("\" ", 0) == 0) {
    // The search starts at 2, past the opening quote and its blank, so an empty string closes at
    // once.
    const std::size_t close = line.find('"', 2);
    if (close == std::string_view::npos) return false;
    std::string_view rest = line.substr(close + 1);
    if (rest.rfind(" COUNT OPEN", 0) == 0) return rest == " COUNT OPEN";
    // " FILE" COUNT " NAME" COUNT OPEN-AS: the file named as it was first opened.
    if (rest.rfind(" COUNT \" ", 0) == 0) {
      rest.remove_prefix(std::string_view(" COUNT ").size());
      const std::size_t end = rest.find('"', 2);
      return end != std::string_view::npos && rest.substr(end + 1) == " COUNT OPEN-AS";
    }
    if (rest.rfind(" COUNT ANSWER ", 0) != 0) return false;
    // Each turn cuts one answer off the front: '" a" COUNT ANSWER 7 COMMAND' leaves "7 COMMAND"
    // for the word checks below.
    line = rest.substr(std::string_view(" COUNT ANSWER ").size());
  }
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  // The exact word count matters: anything before or after the pair, such as a second command on
  // the line, makes it no plain step.
  if (words.size() == 2 && words[1] == "COMMAND" && number(words[0], false)) {
    // Any count of digits may stand here: an id beyond every command's is no plain step.
    int id = 0;
    const auto [end, ec] = std::from_chars(words[0].data(), words[0].data() + words[0].size(), id);
    return ec == std::errc() && FindCommand(id) && RecipeRecords(id);
  }
  if (words.size() == 2 && words[1] == "SELECT") return number(words[0], false);
  if (words.size() == 5 && words[4] == "VIEW!")
    return number(words[0], true) && number(words[1], true) && number(words[2], true) && number(words[3], true);
  return false;
}

}  // namespace

// Stops at the first line refused; firstOther is left untouched when all lines pass, and an empty
// recipe passes.
bool RecipeIsPlain(const std::string& recipe, std::string& firstOther) {
  std::istringstream in(recipe);
  std::string line;
  while (std::getline(in, line)) {
    if (!PlainLine(line)) {
      firstOther = line;
      return false;
    }
  }
  return true;
}

std::string ForthStringLiteral(const std::string& text) {
  // Callers read "" as failure. It can't be confused with an empty text, which still gives the
  // quotes and COUNT.
  if (text.size() > 255 || text.find_first_of("\"\r\n") != std::string::npos) return "";
  return "\" " + text + "\" COUNT";
}

std::string CommandStep(int id, const std::vector<std::string>& answers) {
  std::string lines;
  for (const std::string& answer : answers) {
    const std::string literal = ForthStringLiteral(answer);
    // One answer that can't be written replaces the whole step, because a replay with an answer
    // left out would give the later ones to the wrong questions.
    if (literal.empty())
      return std::string(RECIPE_NOT_REPLAYABLE) + " \\ command " + std::to_string(id) +
             ": its answer cannot be written in a recipe";
    lines += literal + " ANSWER ";
  }
  return lines + std::to_string(id) + " COMMAND";
}

std::string OpenStep(const std::string& path, const std::string& namedAs) {
  const std::string literal = ForthStringLiteral(path);
  if (literal.empty()) return std::string(RECIPE_NOT_REPLAYABLE) + " \\ a file whose name a recipe cannot hold";
  // A name that can't be written is dropped, not the step: the file still opens under its path.
  const std::string as = namedAs.empty() || namedAs == path ? "" : ForthStringLiteral(namedAs);
  return as.empty() ? literal + " OPEN" : literal + " " + as + " OPEN-AS";
}

std::string SelectStep(int index) { return index < 0 ? "" : std::to_string(index + 1) + " SELECT"; }

std::vector<std::string> RecipeOpens(const std::string& recipe) {
  std::vector<std::string> opens;
  std::istringstream in(recipe);
  std::string line;
  while (std::getline(in, line)) {
    // The closing quote is part of the ending, so only an OPEN fed by a string literal counts.
    const bool as = line.ends_with("\" COUNT OPEN-AS");
    if (!as && !line.ends_with("\" COUNT OPEN")) continue;
    // The string literals in order (none holds a quote): the file is the last one, or the one
    // before the name it is opened as.
    std::vector<std::string> literals;
    for (std::size_t at = line.find("\" "); at != std::string::npos; at = line.find("\" ", at)) {
      const std::size_t close = line.find('"', at + 2);
      if (close == std::string::npos) break;
      literals.push_back(line.substr(at + 2, close - at - 2));
      // Moves past the closing quote; otherwise that quote and the blank after it would be taken
      // for the start of another literal.
      at = close + 1;
    }
    // Counted from the end, so answers before it don't matter: with literals "a.dat" and "b"
    // before OPEN-AS, the file is "a.dat".
    if (literals.size() >= (as ? 2u : 1u)) opens.push_back(literals[literals.size() - (as ? 2 : 1)]);
  }
  return opens;
}

std::vector<std::pair<std::string, std::string>> RecipeInputs(const std::string& recipe) {
  std::vector<std::pair<std::string, std::string>> inputs;
  std::istringstream in(recipe);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kInputPrefix, 0) != 0) continue;
    // The last mark is taken, so a path that itself contains " sha256 " stays whole.
    const std::size_t mark = line.rfind(kDigestMark);
    if (mark == std::string::npos || mark < std::string(kInputPrefix).size()) continue;
    const std::size_t start = std::string(kInputPrefix).size();
    inputs.emplace_back(line.substr(start, mark - start), line.substr(mark + std::string(kDigestMark).size()));
  }
  return inputs;
}

std::vector<std::string> ChangedInputs(const std::string& recipe, const std::atomic<bool>* stop) {
  std::vector<std::string> changed;
  for (const auto& [path, digest] : RecipeInputs(recipe))
    if (Sha256OfFile(path, stop) != digest) changed.push_back(path);
  return changed;
}

}  // namespace torven
