// The recipe of a figure: its steps, inputs and their Forth text.
#include "app/Recipe.h"

#include <charconv>
#include <sstream>

#include "io/Sha256.h"

namespace torven {

namespace {
constexpr const char* kInputPrefix = "\\ input ";
constexpr const char* kDigestMark = " sha256 ";
}  // namespace

void Recipe::Add(const std::string& lines, const void* undoKey) {
  m_steps.push_back({lines, undoKey, false});
  if (undoKey) m_undone.clear();
}

void Recipe::AddView(const std::array<float, 4>& window) {
  std::string line;
  for (float v : {window[0], window[2], window[1], window[3]}) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
    line += std::string(text, end) + " ";
  }
  line += "VIEW!";
  if (!m_steps.empty() && m_steps.back().view) m_steps.pop_back();
  m_steps.push_back({line, nullptr, true});
}

void Recipe::Undo(const void* undoKey) {
  if (!undoKey) return;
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
      m_steps.push_back(m_undone[i]);
      m_undone.erase(m_undone.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void Recipe::NoteInput(const std::string& path, const std::string& sha256) {
  for (auto& input : m_inputs)
    if (input.first == path) {
      input.second = sha256;
      return;
    }
  m_inputs.emplace_back(path, sha256);
}

void Recipe::Replace(const std::string& text) {
  m_steps.clear();
  m_undone.clear();
  m_inputs = RecipeInputs(text);
  std::istringstream in(text);
  std::string line, body;
  for (bool first = true; std::getline(in, line); first = false) {
    if ((first && line == RECIPE_FIRST_LINE) || line.rfind(kInputPrefix, 0) == 0) continue;
    body += line + "\n";
  }
  if (!body.empty()) body.pop_back();
  if (!body.empty()) m_steps.push_back({body, nullptr, false});
}

bool Recipe::Bare(const std::string& text) {
  Recipe recipe;
  recipe.Replace(text);
  return recipe.Empty();
}

std::string Recipe::Text() const {
  std::string text = std::string(RECIPE_FIRST_LINE) + "\n";
  for (const auto& [path, digest] : m_inputs)
    text += kInputPrefix + path + kDigestMark + (digest.empty() ? "unreadable" : digest) + "\n";
  for (const Step& step : m_steps) text += step.lines + "\n";
  return text;
}

std::string ForthStringLiteral(const std::string& text) {
  if (text.size() > 255 || text.find_first_of("\"\r\n") != std::string::npos) return "";
  return "\" " + text + "\" COUNT";
}

std::string CommandStep(int id, const std::vector<std::string>& answers) {
  std::string lines;
  for (const std::string& answer : answers) {
    const std::string literal = ForthStringLiteral(answer);
    if (literal.empty())
      return "\\ command " + std::to_string(id) + ": its answer cannot be written in a recipe";
    lines += literal + " ANSWER ";
  }
  return lines + std::to_string(id) + " COMMAND";
}

std::string OpenStep(const std::string& path) {
  const std::string literal = ForthStringLiteral(path);
  return literal.empty() ? "\\ " + path + ": a name a recipe cannot hold" : literal + " OPEN";
}

std::string SelectStep(int index) { return index < 0 ? "" : std::to_string(index + 1) + " SELECT"; }

std::vector<std::pair<std::string, std::string>> RecipeInputs(const std::string& recipe) {
  std::vector<std::pair<std::string, std::string>> inputs;
  std::istringstream in(recipe);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kInputPrefix, 0) != 0) continue;
    const std::size_t mark = line.rfind(kDigestMark);
    if (mark == std::string::npos || mark < std::string(kInputPrefix).size()) continue;
    const std::size_t start = std::string(kInputPrefix).size();
    inputs.emplace_back(line.substr(start, mark - start), line.substr(mark + std::string(kDigestMark).size()));
  }
  return inputs;
}

std::vector<std::string> ChangedInputs(const std::string& recipe) {
  std::vector<std::string> changed;
  for (const auto& [path, digest] : RecipeInputs(recipe))
    if (Sha256OfFile(path) != digest) changed.push_back(path);
  return changed;
}

}  // namespace torven
