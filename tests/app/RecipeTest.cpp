// The recipe: what it records of the user's actions through the window, what it leaves out,
// undo and redo, and the inputs it names.
#include "app/Recipe.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <random>

#include "ScriptedServices.h"
#include "TempDir.h"
#include "app/AnsweringServices.h"
#include "app/CommandTable.h"
#include "app/PlotWindow.h"
#include "io/Sha256.h"
#include "plot/RecordingSurface.h"

using namespace torven;

namespace {

// The recipe's steps, without its first line and inputs.
std::string Steps(const PlotWindow& w) {
  std::string text = w.RecipeText(), steps;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.rfind("\\ ", 0) != 0 || line.rfind("\\ command", 0) == 0) steps += line + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return steps;
}

// A view step as the recipe writes it: xmin ymin xmax ymax, each float in its shortest form.
std::string ViewLine(const std::array<float, 4>& w) {
  std::string line;
  for (float v : {w[0], w[2], w[1], w[3]}) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
    line += std::string(text, end) + " ";
  }
  return line + "VIEW!";
}

}  // namespace

TEST(Recipe, TheUsersActionsBecomeStepsAndUndoneOnesLeave) {
  TempDir dir;
  ScriptedServices services;
  const std::string data = dir.Write("u.dat", "0 1\n1 4\n2 9\n3 16\n");
  PlotWindow w(services, {data});
  services.answers = {"Squares; t; y"};
  w.OnCommand(ID_PLOT_TITLES);
  w.OnCommand(ID_DATA_DUPLICATE);                // a step undo can take back
  services.answers = {"Y=2*Y"};
  w.OnCommand(ID_MATH_EXPRESSION);               // and another
  services.answers = {};
  w.OnCommand(ID_PLOT_TITLES);                   // cancelled: changes nothing, no step
  w.OnCommand(ID_FILE_PRINT);                    // output: no step
  RecordingSurface screen;
  w.OnPaint(screen, {0, 0, 640, 480});
  w.OnWheel(300, 200, 1, ZoomAxes::Both);        // a gesture: the view it leaves
  w.OnWheel(300, 200, 1, ZoomAxes::Both);        // one view step for both notches
  const std::array<float, 4> view = w.Plot().CurrentWindow();
  w.RunConsoleLine("1 SELECT");                  // a line that changes the plot (the first)
  w.RunConsoleLine("1 2 + DROP");                // one that changes nothing
  EXPECT_EQ(Steps(w), "\" " + data + "\" COUNT OPEN\n"
                      "\" Squares; t; y\" COUNT ANSWER 214 COMMAND\n"
                      "22 COMMAND\n2 SELECT\n"
                      "\" Y=2*Y\" COUNT ANSWER 61 COMMAND\n" +
                      ViewLine(view) + "\n" +
                      "1 SELECT\n");
  // Undo takes the formula's step out, Redo puts it back at the end.
  w.OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(Steps(w).find("Y=2*Y"), std::string::npos);
  w.OnCommand(ID_EDIT_REDO);
  EXPECT_NE(Steps(w).find("\" Y=2*Y\" COUNT ANSWER 61 COMMAND\n", Steps(w).find("1 SELECT")), std::string::npos);
  // The input is named with its digest.
  EXPECT_EQ(RecipeInputs(w.RecipeText()),
            (std::vector<std::pair<std::string, std::string>>{{data, Sha256Hex(ReadFile(data))}}));
  EXPECT_TRUE(ChangedInputs(w.RecipeText()).empty());
  dir.Write("u.dat", "0 1\n");
  EXPECT_EQ(ChangedInputs(w.RecipeText()), std::vector<std::string>{data});
}

TEST(Recipe, TextsAForthStringCannotHoldAreSaidNotWritten) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "65 COMMAND"},
      {{"3; 1"}, "\" 3; 1\" COUNT ANSWER 65 COMMAND"},
      {{"say \"hi\""}, "NOT-REPLAYABLE \\ command 65: its answer cannot be written in a recipe"},
      {{std::string(256, 'a')}, "NOT-REPLAYABLE \\ command 65: its answer cannot be written in a recipe"},
      {{"a\nb"}, "NOT-REPLAYABLE \\ command 65: its answer cannot be written in a recipe"},
  };
  for (const auto& [answers, step] : cases) EXPECT_EQ(CommandStep(65, answers), step);
  // A recipe read back keeps its inputs and steps; one without steps is bare.
  Recipe recipe;
  recipe.NoteInput("/d/a b.dat", "00ff");
  recipe.Add("\" /d/a b.dat\" COUNT OPEN");
  Recipe again;
  again.Replace(recipe.Text());
  EXPECT_EQ(again.Text(), recipe.Text());
  EXPECT_TRUE(Recipe::Bare(std::string(RECIPE_FIRST_LINE) + "\n\\ input /x sha256 00\n"));
  EXPECT_FALSE(Recipe::Bare(recipe.Text()));
}

// A figure's recipe runs only when each line is of a form the recipe records.
TEST(Recipe, OnlyLinesOfRecordedFormsArePlain) {
  const std::pair<const char*, bool> lines[] = {
      {"\\ Torven recipe", true},
      {"\" /d/u.dat\" COUNT OPEN", true},
      {"\" /d/u.dat\" COUNT \" u.dat\" COUNT OPEN-AS", true},
      {"\" /d/u.dat\" COUNT \" u.dat\" COUNT OPEN-AS 1 SELECT", false},
      {"\" 1 2\" COUNT ANSWER \" /d/u.dat\" COUNT OPEN", true},
      {"\" Y=2*Y\" COUNT ANSWER 61 COMMAND", true},
      {"22 COMMAND", true},
      {"2 SELECT", true},
      {"-1e+00 2.5e-01 1e+00 3e+00 VIEW!", true},
      {"\" out.dat\" COUNT SAVE", false},
      {"\" a.png\" COUNT ANSWER 57603 COMMAND", false},  // File Save
      {"213 COMMAND", false},                              // Export
      {"1 2 + .", false},                                  // a typed line
      {"\" x\" COUNT OPEN 1 SELECT", false},
      {"\" x COUNT OPEN", false},
      {"1e0 VIEW!", false},
      // Ids beyond every command's (beyond an int, too) are no step: refused, never a crash.
      {"4295025139 COMMAND", false},
      {"2147483648 COMMAND", false},
      {"99999 COMMAND", false},
  };
  for (const auto& [line, plain] : lines) {
    std::string other;
    EXPECT_EQ(RecipeIsPlain(std::string("\\ Torven recipe\n") + line + "\n", other), plain) << line;
    if (!plain) EXPECT_EQ(other, line);
  }
}

TEST(Recipe, OpeningAFigureOffersToMakeItAgainAndNamesWhatChanged) {
  TempDir dir;
  ScriptedServices services;
  const std::string data = dir.Write("u.dat", "0 1\n1 4\n");
  PlotWindow made(services, {data});
  services.answers = {"Made again; x; y"};
  made.OnCommand(ID_PLOT_TITLES);
  services.figureRecipes[dir / "fig.png"] = made.RecipeText();

  PlotWindow w(services, {});
  w.OpenFile(dir / "plain.png");  // a picture without a recipe: no data in it
  ASSERT_FALSE(services.boxes.empty());
  EXPECT_EQ(services.boxes.back(),
            dir / "plain.png" + " is a picture without a Torven recipe: there is no data in it to read.");
  dir.Write("u.dat", "0 1\n1 5\n");  // changed since
  std::string asked;
  services.actions = {[&](FakeControls& controls) {
    asked = controls.GetText(kVerifyQuestion);
    return kDialogOk;
  }};
  w.OpenFile(dir / "fig.png");
  EXPECT_EQ(asked, dir / "fig.png" + " was made by Torven. Make its figure again from its recipe, in a new workspace?\n"
                                     "It opens:\n" + data + "\nChanged or missing since:\n" + data);
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);
  EXPECT_EQ(w.Plot().Titles().title, "Made again");
  EXPECT_EQ(w.GetWorkspace().GetAt(0)->GetPoints()[3], 5.0f);  // from the file as it is now

  // One that writes a file is not run.
  services.figureRecipes[dir / "evil.png"] = made.RecipeText() + "\" " + (dir / "out.dat") + "\" COUNT SAVE\n";
  services.actions = {[](FakeControls&) { return kDialogOk; }};
  w.OpenFile(dir / "evil.png");
  EXPECT_EQ(services.boxes.back().rfind("The recipe " + (dir / "evil.png") + " carries does more than a recipe records", 0), 0u)
      << services.boxes.back();
  EXPECT_EQ(services.actions.size(), 1u);  // not even asked
  EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
}

// A figure's recipe replays into a new, empty workspace, after the question about unsaved
// work, so that its steps (which count datasets from 1) never touch the user's work; a
// question that changes something outside Torven is put to the user whatever it queued.
TEST(Recipe, AFiguresRecipeReplaysIntoANewWorkspaceAndAsksBeforeChangingAServer) {
  TempDir dir;
  ScriptedServices services;
  services.asksBeforeDiscarding = true;
  const std::string data = dir.Write("u.dat", "0 1\n1 4\n");
  PlotWindow w(services, {});
  services.answers = {"0,10,1"};
  w.OnCommand(ID_MATH_TEMPLATE);  // the user's own unsaved work
  ASSERT_TRUE(w.HasUnsavedData());
  const std::string mine = w.GetWorkspace().GetAt(0)->GetName();
  // Honest steps, one of them counting on dataset 1.
  services.figureRecipes[dir / "fig.png"] = std::string(RECIPE_FIRST_LINE) + "\n\" " + data +
                                            "\" COUNT OPEN\n1 SELECT\n\" Y=2*Y\" COUNT ANSWER 61 COMMAND\n";
  // Yes to the figure, then Cancel to the unsaved work: nothing changes.
  services.actions = {[](FakeControls&) { return kDialogOk; }, [](FakeControls&) { return kDialogCancel; }};
  w.OpenFile(dir / "fig.png");
  EXPECT_TRUE(services.boxes.empty()) << services.boxes.back();
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);
  EXPECT_EQ(w.GetWorkspace().GetAt(0)->GetName(), mine);
  // Yes, then Discard: the figure alone, made from nothing.
  services.actions = {[](FakeControls&) { return kDialogOk; }, [](FakeControls&) { return kVerifyNo; }};
  w.OpenFile(dir / "fig.png");
  ASSERT_EQ(w.GetWorkspace().GetCount(), 1);
  EXPECT_EQ(w.GetWorkspace().GetAt(0)->GetPoints()[3], 8.0f);
  EXPECT_EQ(w.RecipeText(), services.figureRecipes[dir / "fig.png"]);  // the figure's own, to save again

  // A question whose Yes changes something elsewhere goes to the user, the queued "yes"
  // dropped: here the user says No.
  AnsweringServices answering(services);
  VerifyDialog outside("Make a summary table in the server?", DialogKind::Verify, true);
  VerifyDialog inside("Save only the visible points?");
  int asked = 0;
  answering.RunScript(
      [&] {
        answering.SetReplayingStrangersRecipe(true);
        answering.QueueAnswer("yes");
        answering.QueueAnswer("yes");
        services.actions = {[&](FakeControls&) {
          ++asked;
          return kVerifyNo;
        }};
        EXPECT_EQ(answering.RunDialog(outside), kVerifyNo);
        EXPECT_EQ(answering.RunDialog(inside), kDialogOk);  // the second "yes", as queued
        answering.SetReplayingStrangersRecipe(false);
      },
      [] {});
  EXPECT_EQ(asked, 1);
}

namespace {

// What a window shows and holds: each dataset's name and points' bits, the active one, the
// titles, and the drawing.
struct WindowState {
  std::vector<std::string> names;
  std::vector<std::vector<std::uint32_t>> bits;
  int active = -1;
  std::string titles;
  std::vector<std::string> drawing;
  bool operator==(const WindowState&) const = default;
};

WindowState StateOf(PlotWindow& w) {
  WindowState s;
  for (int i = 0; i < w.GetWorkspace().GetCount(); ++i) {
    const Dataset& d = *w.GetWorkspace().GetAt(i);
    s.names.push_back(d.GetName());
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(d.GetPointCount()) * d.GetDimension());
    if (!bits.empty()) std::memcpy(bits.data(), d.GetPoints(), bits.size() * sizeof(float));
    s.bits.push_back(std::move(bits));
    if (&d == w.Plot().ActiveDataset()) s.active = i;
  }
  const PlotTitles t = w.Plot().Titles();
  s.titles = t.title + "|" + t.x + "|" + t.y + "|" + t.right;
  RecordingSurface surface;
  w.OnPaint(surface, {0, 0, 640, 480});
  s.drawing = surface.Calls();
  return s;
}

}  // namespace

// Random sequences of commands, undo and redo: the recipe replayed in a new window makes the
// same state (datasets bit for bit, titles, the picture), its steps in the order they took
// effect.
TEST(Recipe, RandomCommandsUndoAndRedoReplayToTheSameState) {
  TempDir dir;
  const std::string files[] = {dir.Write("a.dat", "0 1\n1 4\n2 9\n3 16\n"), dir.Write("b.dat", "5 -1\n6 -2\n7 0\n")};
  std::mt19937 random(7);
  const int sequences = 300;
  for (int sequence = 0; sequence < sequences; ++sequence) {
    ScriptedServices services;
    PlotWindow w(services, {});
    std::string log;
    for (int step = 0; step < 20; ++step) {
      const int what = static_cast<int>(random() % 12);
      const std::string n = std::to_string(step);
      switch (what) {
        case 0: w.OpenFile(files[random() % 2]); log += "open "; break;
        case 1: services.answers = {"0," + n + ",1"}; w.OnCommand(ID_MATH_TEMPLATE); log += "template "; break;
        case 2: services.answers = {"Y=2*Y+" + n}; w.OnCommand(ID_MATH_EXPRESSION); log += "expr "; break;
        case 3: w.OnCommand(ID_DATA_DUPLICATE); log += "dup "; break;
        case 4: w.OnCommand(ID_DATA_DELETE); log += "delete "; break;
        case 5: services.answers = {"R_" + n}; w.OnCommand(ID_DATA_RENAME); log += "rename "; break;
        case 6: services.answers = {"T" + n + "; x; y"}; w.OnCommand(ID_PLOT_TITLES); log += "titles "; break;
        case 7: w.OnCommand(ID_FILE_NEW); log += "new "; break;
        case 8: w.OnCommand(ID_MATH_SWAP); log += "swap "; break;
        case 9: case 10: w.OnCommand(ID_EDIT_UNDO); log += "undo "; break;
        case 11: w.OnCommand(ID_EDIT_REDO); log += "redo "; break;
      }
    }
    ScriptedServices replaying;
    PlotWindow again(replaying, {});
    const std::string recipe = w.RecipeText();
    EXPECT_EQ(again.RunForthText(recipe), 0) << log << "\n" << recipe;
    EXPECT_TRUE(replaying.boxes.empty()) << log << "\n" << recipe << replaying.boxes.front();
    const WindowState made = StateOf(w), replayed = StateOf(again);
    EXPECT_EQ(replayed.names, made.names) << log << "\n" << recipe;
    EXPECT_EQ(replayed.active, made.active) << log << "\n" << recipe;
    EXPECT_EQ(replayed.titles, made.titles) << log << "\n" << recipe;
    EXPECT_TRUE(replayed.bits == made.bits) << log << "\n" << recipe;
    EXPECT_EQ(replayed.drawing, made.drawing) << log << "\n" << recipe;
    if (!(replayed == made)) break;
  }
}

// The steps in the order they took effect after undo and redo (the second file after the New
// that cleared the first), renames replayed, and a step that cannot be made again ending the
// replay with a box naming its line.
TEST(Recipe, StepsFollowUndoAndRedoAndAStepThatCannotBeMadeSaysItsLine) {
  TempDir dir;
  const std::string a = dir.Write("a.dat", "0 1\n1 2\n"), b = dir.Write("b.dat", "0 3\n1 4\n");
  ScriptedServices services;
  PlotWindow w(services, {});
  w.OpenFile(a);
  w.OnCommand(ID_FILE_NEW);
  w.OpenFile(b);
  for (int id : {ID_EDIT_UNDO, ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_REDO}) w.OnCommand(id);
  services.answers = {"U_{out}"};
  w.OnCommand(ID_DATA_RENAME);
  EXPECT_EQ(Steps(w), "\" " + a + "\" COUNT OPEN\n57600 COMMAND\n\" " + b +
                          "\" COUNT OPEN\n\" U_{out}\" COUNT ANSWER 230 COMMAND\n");
  ScriptedServices replaying;
  PlotWindow again(replaying, {});
  EXPECT_EQ(again.RunForthText(w.RecipeText()), 0);
  ASSERT_EQ(again.GetWorkspace().GetCount(), 1);
  EXPECT_EQ(again.GetWorkspace().GetAt(0)->GetName(), "U_{out}");
  EXPECT_TRUE(again.GetWorkspace().GetAt(0)->NameIsMarkup());

  // A new name given in the Header dialog is replayed as Rename.
  services.actions = {[](FakeControls& controls) {
    controls.Type(kHeaderName, "V_2");
    return kDialogOk;
  }};
  w.OnCommand(ID_DATA_HEADER);
  EXPECT_NE(w.RecipeText().find("\" V_2\" COUNT ANSWER 230 COMMAND\n"), std::string::npos) << w.RecipeText();

  // A colour chosen in its dialog cannot be replayed: the figure's replay stops there.
  services.colors = {Color{0x0000ff}};
  w.OnCommand(ID_PLOT_COLOR);
  const std::string recipe = w.RecipeText();
  ASSERT_NE(recipe.find("NOT-REPLAYABLE \\ command 34: chosen in its dialog, not replayed"), std::string::npos) << recipe;
  services.figureRecipes[dir / "fig.png"] = recipe;
  services.actions = {[](FakeControls&) { return kDialogOk; }};
  w.OpenFile(dir / "fig.png");
  ASSERT_FALSE(services.boxes.empty());
  const int line = static_cast<int>(std::count(recipe.begin(), recipe.begin() + recipe.find("NOT-REPLAYABLE"), '\n')) + 1;
  EXPECT_EQ(services.boxes.back(), "Forth Compiler error 11: unknown word NOT-REPLAYABLE (" + (dir / "fig.png") +
                                       " line " + std::to_string(line) + ")");
}

// A file opened by a relative name is opened by its absolute name and named as the user's name
// named it: the replayed legend is the same.
TEST(Recipe, AFileOpenedByARelativeNameReplaysUnderTheSameName) {
  TempDir dir;
  dir.Write("u.dat", "0 1\n1 4\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir / "");
  ScriptedServices services;
  PlotWindow w(services, {"u.dat"});
  std::filesystem::current_path(before);
  EXPECT_EQ(Steps(w), "\" " + (dir / "u.dat") + "\" COUNT \" u.dat\" COUNT OPEN-AS\n");
  EXPECT_EQ(RecipeOpens(w.RecipeText()), std::vector<std::string>{dir / "u.dat"});
  ScriptedServices replaying;
  PlotWindow again(replaying, {});
  EXPECT_EQ(again.RunForthText(w.RecipeText()), 0);
  ASSERT_EQ(again.GetWorkspace().GetCount(), 1);
  EXPECT_EQ(again.GetWorkspace().GetAt(0)->GetName(), "U.DAT");
  EXPECT_EQ(again.GetWorkspace().GetAt(0)->GetName(), w.GetWorkspace().GetAt(0)->GetName());
}
