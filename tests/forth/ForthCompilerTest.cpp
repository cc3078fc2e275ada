// The compiler: emitted byte code, keywords, every result code, immediate runs and INCLUDE.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ForthTestSupport.h"
#include "TempDir.h"
#include "forth/ForthDisasm.h"

using namespace torven;

namespace {

struct Compiled {
  int code;
  std::string listing;
  std::string output;
};

Compiled Compile(ForthEngine& engine, const std::string& source) {
  ForthCode code;
  std::istringstream in(source);
  std::ostringstream out;
  int r = ForthCompile(engine, code, in, out);
  return {r, ForthDisassemble(code.Data(), code.Size()), out.str()};
}

}  // namespace

TEST_F(ForthTest, EmittedCodeListings) {
  struct Case {
    const char* source;
    const char* listing;
  } cases[] = {
      {"1 2 +", "0 INTLIT 1\n5 INTLIT 2\n10 PLUS\n11 EXIT\n"},
      {"-3 2.5E 25E-1", "0 INTLIT -3\n5 FLOATLIT 2.5\n14 FLOATLIT 2.5\n23 EXIT\n"},
      {"IF 1 ELSE 2 THEN",
       "0 BRANCH0 15\n5 INTLIT 1\n10 BRANCH 10\n15 INTLIT 2\n20 EXIT\n"},
      {"BEGIN 1 UNTIL", "0 INTLIT 1\n5 BRANCH0 -5\n10 EXIT\n"},
      {"BEGIN 1 WHILE 2 REPEAT",
       "0 INTLIT 1\n5 BRANCH0 15\n10 INTLIT 2\n15 BRANCH -15\n20 EXIT\n"},
      {"BEGIN AGAIN", "0 BRANCH 0\n5 EXIT\n"},
      {"BEGIN 1 REPEAT", "0 INTLIT 1\n5 BRANCH -5\n10 EXIT\n"},  // REPEAT without WHILE
      {"10 0 DO I LOOP", "0 INTLIT 10\n5 INTLIT 0\n10 TOR\n11 TOR\n12 DOSTART\n13 I\n14 LOOP\n15 EXIT\n"},
      {"dup Dup DUP ( a comment ) \\ and the rest", "0 DUP\n1 DUP\n2 DUP\n3 EXIT\n"},
      {"FDUP INVERT DF@", "0 TWODUP\n1 NOT\n2 FFETCH\n3 EXIT\n"},
      {"( never closed DUP", "0 EXIT\n"},
      {"5 CONSTANT FIVE FIVE", "0 INTLIT 5\n5 EXIT\n"},
      {"2.5E0 FCONSTANT X X", "0 FLOATLIT 2.5\n9 EXIT\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Compiled r = Compile(E(), c.source);
    EXPECT_EQ(r.code, 0) << c.source;
    EXPECT_EQ(r.listing, c.listing) << c.source;
  }
}

TEST_F(ForthTest, ResultCodesAndTheirMessages) {
  struct Case {
    std::string source;
    int code;
    const char* output;
  } cases[] = {
      {";", FORTH_COMPILE_NO_BEGINNING, ""},
      {".\" no end", FORTH_COMPILE_END_OF_STRING, ""},
      // A count byte holds 255: a longer literal is refused, never wrapped or cut.
      {std::string("\" ") + std::string(256, 'a') + "\" COUNT .", FORTH_COMPILE_STRING_TOO_LONG, ""},
      {std::string(".\" ") + std::string(300, 'a') + "\"", FORTH_COMPILE_STRING_TOO_LONG, ""},
      {"ELSE", FORTH_COMPILE_ELSE_WITHOUT_IF, ""},
      {"THEN", FORTH_COMPILE_THEN_WITHOUT_IF, ""},
      {"UNTIL", FORTH_COMPILE_NO_BEGIN, ""},
      {"WHILE", FORTH_COMPILE_NO_BEGIN, ""},
      {": X 5 CONSTANT Y ;", FORTH_COMPILE_NOT_INSIDE, ""},
      {": X INCLUDE LIB ;", FORTH_COMPILE_NOT_INSIDE, ""},
      {": X FORGET DUP ;", FORTH_COMPILE_NOT_INSIDE, ""},
      {": X : Y ;", FORTH_COMPILE_NOT_INSIDE, ""},
      {"INCLUDE /nonexistent/lib", FORTH_COMPILE_OPEN_FAILED, "\n/nonexistent/lib.4th\n"},
      {": X IF ;", FORTH_COMPILE_OPEN_IF, ""},
      {": X BEGIN ;", FORTH_COMPILE_OPEN_BEGIN, ""},
      {": X BEGIN 1 WHILE 1 UNTIL ;", FORTH_COMPILE_OPEN_BEGIN, ""},
      {"2.5", FORTH_COMPILE_UNKNOWN, "\n2.5\n"},
      {"frob", FORTH_COMPILE_UNKNOWN, "\nFROB\n"},
      {"FORGET NOSUCH", FORTH_COMPILE_UNKNOWN, ""},
      {": X 1", FORTH_COMPILE_UNFINISHED, ""},
      // Top-level input that ends inside a structure, and a DO without its LOOP.
      {"1 IF 5 . ELSE 6 .", FORTH_COMPILE_OPEN_IF, ""},
      {"BEGIN 1", FORTH_COMPILE_OPEN_BEGIN, ""},
      {"3 0 DO I .", FORTH_COMPILE_OPEN_DO, ""},
      {": X 3 0 DO I . ;", FORTH_COMPILE_OPEN_DO, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    Compiled r = Compile(E(), c.source);
    EXPECT_EQ(r.code, c.code) << c.source;
    EXPECT_EQ(r.output, c.output) << c.source;
    EXPECT_EQ(E().compiler.compiling, c.code == FORTH_COMPILE_UNFINISHED) << c.source;
  }
  EXPECT_STREQ(ForthCompileText(FORTH_COMPILE_ELSE_WITHOUT_IF), "ELSE without matchin IF");
  EXPECT_STREQ(ForthCompileText(FORTH_COMPILE_OPEN_IF), "Incomplete IF...THEN structure");
  EXPECT_STREQ(ForthCompileText(FORTH_COMPILE_UNKNOWN), "Unknown keyword");
}

TEST_F(ForthTest, AFailedCompilationLeavesNothingOpenForTheNext) {
  // The IF of the failed text must not be patched by the THEN of the next one.
  EXPECT_EQ(Compile(E(), "IF FOO").code, FORTH_COMPILE_UNKNOWN);
  EXPECT_EQ(Run("1 2 3 THEN . . .").compileCode, FORTH_COMPILE_THEN_WITHOUT_IF);
  SetUp();
  EXPECT_EQ(Compile(E(), ": ABS2 DUP 0< IF NEGATE THN ;").code, FORTH_COMPILE_UNKNOWN);
  EXPECT_FALSE(E().compiler.compiling);
  EXPECT_EQ(Run(": SIGN 0< IF -1 ELSE 1 THEN ;  -5 SIGN .").output, "-1 ");
  EXPECT_EQ(ForthFindWord(E(), "ABS2"), nullptr);
}

TEST_F(ForthTest, DefinitionsConstantsAndShadowing) {
  EXPECT_EQ(Run(": SQUARE DUP * ; 5 SQUARE .").output, "25 ");
  EXPECT_EQ(Run(": IF 42 ; IF .").output, "42 ");  // a user word shadows the keyword
  EXPECT_EQ(Run(": A 1 ; : B A ; : A 2 ; B . A .").output, "1 2 ");
  EXPECT_EQ(Run("3 CONSTANT THREE THREE 4 + .").output, "7 ");
  Compiled created = Compile(E(), "CREATE BUF 10 ALLOT BUF");
  const ForthWord* buf = ForthFindWord(E(), "BUF");
  ASSERT_TRUE(buf);
  EXPECT_EQ(buf->storage.Size(), 10u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "0 ADDRLIT 0x%x\n5 EXIT\n", buf->storage.Address());
  EXPECT_EQ(created.listing, expected);
  EXPECT_EQ(Run(": V VARIABLE W ; V 5 W ! W @ .").output, "5 ");  // a defining word inside
}

TEST_F(ForthTest, AnUnfinishedDefinitionContinuesInTheNextCall) {
  EXPECT_EQ(Compile(E(), ": X 100").code, FORTH_COMPILE_UNFINISHED);
  EXPECT_TRUE(E().compiler.compiling);
  Compiled rest = Compile(E(), "2 + ;");
  EXPECT_EQ(rest.code, 0);
  EXPECT_FALSE(E().compiler.compiling);
  EXPECT_EQ(Run("5 X .").output, "7 ");  // X holds only what the second call compiled
}

TEST_F(ForthTest, ForgetRemovesTheWordAndEverythingNewer) {
  Run(": A ; : B ; : C ;");
  EXPECT_EQ(Compile(E(), "FORGET b").code, 0);
  EXPECT_EQ(ForthFindWord(E(), "C"), nullptr);
  EXPECT_EQ(ForthFindWord(E(), "B"), nullptr);
  std::string words = Run("WORDS").output;
  EXPECT_EQ(words.substr(words.size() - 2), "A\n");
  EXPECT_TRUE(words[words.size() - 3] == ' ' || words[words.size() - 3] == '\n');
  // Code compiled before the FORGET that still uses the forgotten words runs; their storage
  // goes after it, and an address kept past that names no block.
  EXPECT_EQ(Run("VARIABLE V V FORGET V 1 OVER ! @ .").output, "1 ");
  EXPECT_EQ(Run(": W 7 . ; W FORGET W").output, "7 ");
  EXPECT_EQ(Run("VARIABLE U U FORGET U").vmCode, 0);
  EXPECT_EQ(Run("1 SWAP !").vmCode, FORTH_ADDRESS_FAULT);
}

TEST_F(ForthTest, ImmediateRuns) {
  // At ":" the top-level code before it runs; its failure ends the compilation with 0.
  ForthOutcome r = Run("1 0 / : X ; 5 .");
  EXPECT_EQ(r.compileCode, 0);
  EXPECT_EQ(r.vmCode, FORTH_DIVISION_BY_ZERO);
  EXPECT_EQ(r.output, "\nVM error: 4");
  // ALLOT and CONSTANT run at once: the value is there for the words after them.
  EXPECT_EQ(Run("CREATE B 4 ALLOT 7 B ! 2 3 + CONSTANT N N B @ + .").output, "12 ");
  // An immediate run with a structure still open is an error: its branch is not patched.
  EXPECT_EQ(Compile(E(), "CREATE Q 1 IF 4 ALLOT THEN").code, FORTH_COMPILE_OPEN_IF);
  ForthOutcome open = Run("1 2 3 0 IF 5 CONSTANT FIVE");
  EXPECT_EQ(open.compileCode, FORTH_COMPILE_OPEN_IF);
  EXPECT_EQ(ForthFindWord(E(), "FIVE"), nullptr);
  EXPECT_EQ(Compile(E(), "1 BEGIN : X ; AGAIN").code, FORTH_COMPILE_OPEN_BEGIN);
}

TEST_F(ForthTest, LinesCommentsAndStringLiterals) {
  EXPECT_EQ(Run(".\" Hello\"").output, "Hello");
  EXPECT_EQ(Run(".\"  two blanks\"").output, " two blanks");
  EXPECT_EQ(Run("1 . \\ 2 .\n3 .").output, "1 3 ");
  EXPECT_EQ(Run("1 .\r\n2 .\r\n").output, "1 2 ");
  // Lines are read whole, however long: no word is split, a comment ends with its line.
  std::string longLine(253, ' ');
  longLine += "12 . 3E0 F. \\ " + std::string(300, 'x') + " 99 .";
  EXPECT_EQ(Run(longLine + "\n4 .").output, "12 3 4 ");
  EXPECT_TRUE(Stack().empty());
  // A "\\" at the end of a DOS line is a comment too.
  EXPECT_EQ(Run("1 . \\\r\n2 .\r\n").output, "1 2 ");
  // Text after a string literal on the same line is still compiled.
  EXPECT_EQ(Run(".\" a\" 5 .").output, "a5 ");
}

TEST_F(ForthTest, IncludeAppendsTheExtensionNestsAndKeepsTheCaseOfNames) {
  TempDir dir;
  dir.Write("LIB.4th", ": DOUBLE 2 * ;\n7 CONSTANT SEVEN\n1 .");
  dir.Write("Other.TXT", "INCLUDE " + (dir / "LIB") + "\nSEVEN DOUBLE .");
  ForthOutcome r = Run("INCLUDE " + (dir / "Other.TXT") + " SEVEN .");
  EXPECT_EQ(r.compileCode, 0);
  EXPECT_EQ(r.output, "1 14 7 ");
  dir.Write("self.4th", "INCLUDE " + (dir / "self"));
  r = Run("INCLUDE " + (dir / "self"));
  EXPECT_EQ(r.compileCode, FORTH_COMPILE_INCLUDE_DEPTH);
  EXPECT_EQ(r.output, "\n" + (dir / "self.4th") + "\n");
}

TEST_F(ForthTest, LiteralRecognisers) {
  double d;
  std::int32_t n;
  struct FloatCase {
    const char* token;
    bool is;
    double value;
  } floats[] = {{"1E0", true, 1},       {"2.5E", true, 2.5},  {"-3.1E-2", true, -0.031},
                {".5E1", true, 5},      {"2.5", false, 0},    {"E", true, 0},
                {"+-3E", true, 0},      {"1E999", true, HUGE_VAL}, {"1.2.3E", true, 1.2},
                {"-E", true, 0},        {"--5E", true, 0},    {"-+5E", true, 0},
                {"1X", false, 0}};
  for (const FloatCase& c : floats) {
    EXPECT_EQ(ForthParseFloat(c.token, d), c.is) << c.token;
    if (c.is) {
      EXPECT_EQ(d, c.value) << c.token;
      EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << c.token;  // "-E" is +0
    }
  }
  struct IntCase {
    const char* token;
    bool is;
    std::int32_t value;
  } ints[] = {{"0", true, 0},      {"-17", true, -17},         {"-", true, 0},
              {"+5", false, 0},    {"1-", false, 0},           {"4294967297", true, 1},
              {"99999999999999999999", true, -1}};
  for (const IntCase& c : ints) {
    EXPECT_EQ(ForthParseInt(c.token, n), c.is) << c.token;
    if (c.is) {
      EXPECT_EQ(n, c.value) << c.token;
    }
  }
}
