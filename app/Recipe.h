// The recipe of a figure: what was done to data and plot, as a Forth script of the window's
// words that makes the figure again, with the files it read and their SHA-256.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace torven {

// The first line of every recipe.
constexpr const char* RECIPE_FIRST_LINE = "\\ Torven recipe";
// The word that starts a step the recipe cannot make again (an answer it cannot write, a
// partner's values, a dialog's choices), the reason after it as a comment. No word has that
// name: a replay ends there with a message naming the line, and exits non-zero.
constexpr const char* RECIPE_NOT_REPLAYABLE = "NOT-REPLAYABLE";

class Recipe {
 public:
  // A step: the Forth lines of one action; undoKey names the undo step it made (null: none).
  // A step with a key ends what could be redone, as in the undo history.
  void Add(const std::string& lines, const void* undoKey = nullptr);
  // The steps added since the recipe had first steps, made by one command whose undo step is
  // known only once it has run, take that key.
  std::size_t Size() const { return m_steps.size(); }
  void KeySince(std::size_t first, const void* undoKey);
  // A view set by a gesture: it takes the place of a view step just before it.
  void AddView(const std::array<float, 4>& window);
  // The undo step of that key was undone: its recipe step leaves; redone: it comes back, last.
  void Undo(const void* undoKey);
  void Redo(const void* undoKey);
  // A file read, with its digest ("" when it could not be read).
  void NoteInput(const std::string& path, const std::string& sha256);
  // The whole recipe in place of this one (a session's own).
  void Replace(const std::string& text);
  bool Empty() const { return m_steps.empty(); }
  // Whether a recipe's text holds no step.
  static bool Bare(const std::string& text);
  // The script: the first line, the inputs as comments, then each step.
  std::string Text() const;

 private:
  struct Step {
    std::string lines;
    const void* undoKey = nullptr;
    bool view = false;
  };
  std::vector<Step> m_steps;
  std::vector<Step> m_undone;
  std::vector<std::pair<std::string, std::string>> m_inputs;  // in the order first read
};

// Whether a recipe records the command: not what writes, copies or prints (nor Undo, Redo,
// or File Open, whose file is the step).
bool RecipeRecords(int id);
// Whether every line of a recipe is of a form the recipe records (a comment, answers and a
// recorded command, a file opened, a dataset chosen, a view); else the first line that is
// not. A figure's recipe runs only when it is: one made to write files (SAVE, a save
// command, a typed line) is not run on opening the figure.
bool RecipeIsPlain(const std::string& recipe, std::string& firstOther);

// Forth text of the window words. A text the string literal cannot hold (a double quote, a
// line end, more than 255 bytes) gives "".
std::string ForthStringLiteral(const std::string& text);
// "S" COUNT ANSWER" for each answer, then "ID COMMAND"; a line saying why when an answer
// cannot be written.
std::string CommandStep(int id, const std::vector<std::string>& answers);
// Opens path; namedAs (when another) names its datasets as when the user opened it.
std::string OpenStep(const std::string& path, const std::string& namedAs = "");
// The dataset at index (from 0) made active; "" for none. Scripts count datasets from 1.
std::string SelectStep(int index);

// What a recipe opens (the files and addresses of its OPEN steps), in its order.
std::vector<std::string> RecipeOpens(const std::string& recipe);
// The inputs a recipe names (its "\ input" lines): path and digest.
std::vector<std::pair<std::string, std::string>> RecipeInputs(const std::string& recipe);
// Those of them whose file is missing, no regular file, or whose digest is another now. Each
// file is hashed until *stop is set.
std::vector<std::string> ChangedInputs(const std::string& recipe, const std::atomic<bool>* stop = nullptr);

}  // namespace torven
