// The plot window's Forth words: datasets, the plot, commands and files from a script, and
// hostile scripts that must end with a code.
#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "TempDir.h"
#include "app/CommandTable.h"
#include "app/ForthWindowWords.h"
#include "app/PlotWindow.h"
#include "data/LevelOfDetail.h"

using namespace torven;

namespace {

class ForthWindowWordsTest : public ::testing::Test {
 protected:
  ForthWindowWordsTest() : m_window(m_services, {}) {}
  // Runs text as typed in the console; the output it wrote.
  std::string Run(const std::string& text, int expectedCode = 0) {
    m_services.output.str("");
    EXPECT_EQ(m_window.RunForthText(text), expectedCode) << text;
    return m_services.output.str();
  }
  TempDir m_dir;
  ScriptedServices m_services;
  PlotWindow m_window;
};

}  // namespace

TEST_F(ForthWindowWordsTest, ScriptsMakeFillPlotAndNameDatasets) {
  m_window.OpenFile(m_dir.Write("a.dat", "1 10\n2 20\n3 30\n"));
  EXPECT_EQ(
      Run("#DATASETS . ACTIVE . 1 NAME TYPE"), "1 1 " + [&] {
        std::string name = m_dir / "A.DAT";
        for (char& c : name) c = static_cast<char>(std::toupper(c));
        return name;
      }());
  // A new dataset, filled point by point from the first one: y = 2 * y.
  const std::string fill =
      "3 NEW-DATASET twice CONSTANT D\n"
      ": PT ( i n -- addr ) DATASET DROP ROT * 4 * + ;\n"
      "1 DATASET NIP NIP 0 DO\n"
      "  I 1 PT SF@  I D PT SF!\n"
      "  I 1 PT 4 + SF@ 2E0 F*  I D PT 4 + SF!\n"
      "LOOP D EXTREMA! D PLOT D .";
  EXPECT_EQ(Run(fill), "2 ");
  ASSERT_EQ(m_window.GetWorkspace().GetCount(), 2);
  const Dataset* made = m_window.GetWorkspace().GetAt(1);
  EXPECT_EQ(made->GetName(), "twice");
  EXPECT_EQ(m_window.Plot().ActiveDataset(), made);
  ASSERT_EQ(made->GetPointCount(), 3);
  EXPECT_FLOAT_EQ(made->GetPoints()[4], 3.0f);
  EXPECT_FLOAT_EQ(made->GetPoints()[5], 60.0f);
  EXPECT_FLOAT_EQ(made->GetExtrema()[3], 60.0f);  // the y maximum, recomputed
  // A formula, a view, a selection and a save.
  EXPECT_EQ(Run("\" Y=Y+1\" COUNT EXPR . \" Y=Z\" COUNT EXPR ."), "0 2 ");
  EXPECT_FLOAT_EQ(made->GetPoints()[5], 61.0f);
  Run("0E0 0E0 2E0 100E0 VIEW! 1 SELECT");
  EXPECT_EQ(m_window.Plot().CurrentWindow(), (std::array<float, 4>{0, 2, 0, 100}));
  EXPECT_EQ(m_window.Plot().ActiveDataset(), m_window.GetWorkspace().GetAt(0));
  const std::string out = m_dir / "out.dat";
  m_services.panes.clear();
  Run("\" no\" COUNT ANSWER \" " + out + "\" COUNT SAVE");  // the whole dataset, not the view
  EXPECT_EQ(ReadFile(out),
            "/*\r\n*/\r\n 1.000000e+000  1.000000e+001 \r\n 2.000000e+000  2.000000e+001 \r\n"
            " 3.000000e+000  3.000000e+001 \r\n");
  Run("2 DROP-DATASET #DATASETS .");
  EXPECT_EQ(m_window.GetWorkspace().GetCount(), 1);
  EXPECT_TRUE(m_services.boxes.empty());
}

// Points a script writes without asking for the extrema are drawn as they stand: the plot's
// summary and x order are learnt again when the script gives the dataset back.
TEST_F(ForthWindowWordsTest, PointsWrittenByAScriptAreDrawnAsTheyStand) {
  std::string rows;
  for (int i = 0; i < 200; ++i) rows += std::to_string(i) + " 1\n";
  m_window.OpenFile(m_dir.Write("a.dat", rows));
  const Dataset* d = m_window.GetWorkspace().GetAt(0);
  ASSERT_TRUE(d->IsSortedByX() && d->SummaryOfY());
  Run(": PT ( i -- addr ) 1 DATASET DROP ROT * 4 * + ;  500E0 0 PT SF!  -7E0 150 PT 4 + SF!");
  EXPECT_FALSE(d->IsSortedByX());
  EXPECT_EQ(d->GetExtrema()[1], 199.0f);  // the extrema wait for EXTREMA!
  Run("0E0 0 PT SF!");
  ASSERT_TRUE(d->IsSortedByX() && d->SummaryOfY());
  const auto range = d->SummaryOfY()->Range(d->GetPoints(), 0, 199);
  EXPECT_EQ(range.low, -7.0f);
  EXPECT_EQ(range.high, 1.0f);
}

TEST_F(ForthWindowWordsTest, CommandsRunAsTheMenuWouldWithQueuedAnswers) {
  Run("\" 0, 1, 0.25\" COUNT ANSWER 60 COMMAND");  // Math > Template
  ASSERT_EQ(m_window.GetWorkspace().GetCount(), 1);
  EXPECT_EQ(m_window.GetWorkspace().GetAt(0)->GetPointCount(), 5);
  Run("\" Y=X*X\" COUNT ANSWER 61 COMMAND");  // a formula inside the script's own run
  EXPECT_FLOAT_EQ(m_window.GetWorkspace().GetAt(0)->GetPoints()[9], 1.0f);
  // Outside a script, the window asks again.
  EXPECT_FALSE(m_window.ScriptRunning());
  m_services.answers.push_back("0, 2, 1");
  m_window.OnCommand(ID_MATH_TEMPLATE);
  EXPECT_EQ(m_window.GetWorkspace().GetCount(), 2);
}

// Undo inside a script would swap the points of a lent dataset with the step's copy while
// the script still holds their address: it is refused, and the script reads what is there.
TEST_F(ForthWindowWordsTest, UndoOfALentDatasetIsRefusedWhileTheScriptHoldsIt) {
  Run("\" 0, 1, 1\" COUNT ANSWER 60 COMMAND \" Y=100\" COUNT EXPR DROP");
  const Dataset* d = m_window.GetWorkspace().GetAt(0);
  Run("\" Y=0\" COUNT ANSWER 61 COMMAND");
  EXPECT_EQ(Run("1 DATASET 2DROP 4 + 209 COMMAND SF@ F.", FORTH_REFUSED),
            "\nForth VM error 17: a command a script may not run (input line 3)\n");
  EXPECT_EQ(Run("1 DATASET 2DROP 4 + SF@ F."), "0 ");
  EXPECT_EQ(d->GetPoints()[1], 0.0f);
  // Outside the script the same step undoes.
  m_window.OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(d->GetPoints()[1], 100.0f);
  EXPECT_EQ(Run("1 DATASET 2DROP 4 + SF@ F."), "100 ");
}

// NAME in a loop gives the block it gave before while the script leaves it as it was, so a
// loop of a million NAMEs holds one text, not a million.
TEST_F(ForthWindowWordsTest, NameInALoopReusesItsText) {
  m_window.OpenFile(m_dir.Write("a.dat", "1 10\n"));
  EXPECT_EQ(Run("1 NAME DROP 1 NAME DROP = ."), "-1 ");
  EXPECT_EQ(Run("1 NAME DROP DUP 88 SWAP C! 1 NAME DROP = ."), "0 ");  // written: a new one
  EXPECT_EQ(Run(": L 1000000 0 DO 1 NAME 2DROP LOOP ; L 1 NAME NIP ."),
            std::to_string(m_window.GetWorkspace().GetAt(0)->GetName().size()) + " ");
}

TEST_F(ForthWindowWordsTest, HostileScriptsEndWithClearCodes) {
  m_window.OpenFile(m_dir.Write("a.dat", "1 10\n2 20\n"));
  const std::string loop = m_dir.Write("inner.4th", "1 .");
  struct Case {
    std::string source;
    int code;
  } cases[] = {
      {"0 NAME", FORTH_NO_DATASET},
      {"7 DATASET", FORTH_NO_DATASET},
      {"-1 NEW-DATASET x", FORTH_BAD_VALUE},
      {"2000000000 NEW-DATASET huge", FORTH_TOO_MANY_POINTS},
      {"1E0 PLOT", FORTH_WRONG_TAG},
      {"PLOT", FORTH_HOST_UNDERFLOW},
      {"1E0 2E0 1E0 3E0 VIEW!", FORTH_BAD_VALUE},  // xmin = xmax
      {"57665 COMMAND", FORTH_REFUSED},            // Exit
      {"99999 COMMAND", FORTH_REFUSED},
      {"57601 COMMAND", FORTH_REFUSED},                 // File Open's dialog
      {"34 COMMAND", FORTH_REFUSED},                    // the colour dialog
      {"60 COMMAND", FORTH_NO_ANSWER},                  // Template asks, nothing queued
      {"33 COMMAND", FORTH_NO_ANSWER},                  // the Grid dialog takes no typed answer
      {"\" " + loop + "\" COUNT OPEN", FORTH_REFUSED},  // a script inside a script
      {"\" " + (m_dir / "none.dat") + "\" COUNT OPEN", FORTH_FILE_FAILED},
      {"\" " + (m_dir / "no/dir/x.dat") + "\" COUNT SAVE", FORTH_FILE_FAILED},
      {"\" \" COUNT SAVE", FORTH_BAD_VALUE},
      {"VARIABLE V V 1000 OPEN", FORTH_ADDRESS_FAULT},
      // Addresses of a dropped dataset: kept until the run ends, refused afterwards.
      {"1 DATASET DROP DROP 1 DROP-DATASET DUP SF@ FDROP 9E0 ROT SF!", 0},
  };
  for (const Case& c : cases) {
    Run("ABORT");  // what a failed word left on the stack goes
    Run(c.source, c.code);
  }
  // The dropped dataset's block was the engine's for that run only.
  Run("VARIABLE KEEP  1 NEW-DATASET k DATASET DROP DROP KEEP !");
  Run("KEEP @ SF@", FORTH_ADDRESS_FAULT);
  // File New in the middle of a run: the old datasets stay until it ends.
  Run("1 DATASET DROP DROP 57600 COMMAND 5E0 ROT SF! #DATASETS .");
  EXPECT_EQ(m_window.GetWorkspace().GetCount(), 0);
  // The engine is healthy after all of it.
  EXPECT_EQ(Run("2 3 + ."), "5 ");
}

TEST(ForthWindowWordList, TheReadmeListsEveryWordWithItsStackEffect) {
  const std::string readme = ReadFile(std::string(TORVEN_SOURCE_DIR) + "/README.md");
  for (const ForthWindowWord& word : ForthWindowWordList()) {
    const std::string name = std::string("`") + word.name + "`";
    const std::size_t row = readme.find("| " + name);
    const std::size_t listed = row != std::string::npos ? row : readme.find(", " + name + " |");
    ASSERT_NE(listed, std::string::npos) << word.name;
    const std::size_t end = readme.find('\n', listed);
    EXPECT_NE(readme.substr(listed, end - listed).find(std::string("`") + word.effect + "`"),
              std::string::npos)
        << word.name;
  }
}

namespace {
// The rows "| code | meaning |" of the README's table under header, in order.
std::vector<std::string> ReadmeRows(const std::string& header) {
  std::istringstream readme(ReadFile(std::string(TORVEN_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> rows;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == header) {
      inside = true;
    } else if (inside && line.rfind("| ", 0) == 0) {
      rows.push_back(line);
    } else if (inside && line != "|---|---|") {
      break;
    }
  }
  return rows;
}
}  // namespace

TEST(ForthCodes, TheReadmeTablesSayWhatTheEngineSays) {
  std::vector<std::string> vm, compile;
  // The engine's codes, then the window's.
  for (int code = 1; code <= FORTH_WINDOW_CODE_MAX; ++code) {
    const char* meaning = code <= FORTH_VM_CODE_MAX ? ForthVmMeaning(code) : ForthWindowCodeMeaning(code);
    if (*meaning) vm.push_back("| " + std::to_string(code) + " | " + meaning + " |");
  }
  for (int code = 1; code <= FORTH_COMPILE_CODE_MAX; ++code)
    compile.push_back("| " + std::to_string(code) + " | " + ForthCompileMeaning(code) + " |");
  EXPECT_EQ(ReadmeRows("| VM code | meaning |"), vm);
  EXPECT_EQ(ReadmeRows("| compile code | meaning |"), compile);
  EXPECT_STREQ(ForthVmMeaning(FORTH_VM_CODE_MAX + 1), "");
  EXPECT_STREQ(ForthWindowCodeMeaning(FORTH_WINDOW_CODE_MAX + 1), "");
}
