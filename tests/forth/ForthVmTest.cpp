// The virtual machine: every opcode family, the tag rule, host words and the sandbox.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <regex>
#include <thread>

#include "ForthTestSupport.h"
#include "forth/ForthDisasm.h"
#include "forth/ForthHostStack.h"

using namespace torven;

namespace {

struct StackCase {
  const char* source;
  std::vector<int> stack;  // bottom first
  const char* tags = nullptr;
};

}  // namespace

TEST_F(ForthTest, IntegerStackAndComparisonWords) {
  const StackCase cases[] = {
      {"-7 2 /", {-3}},
      {"-7 2 MOD", {-1}},
      {"7 2 /MOD", {1, 3}},
      {"-3 2/", {-2}},
      {"3 2*", {6}},
      {"2147483647 1 +", {INT32_MIN}},
      {"-2147483648 -1 /", {INT32_MIN}},
      {"-2147483648 -1 MOD", {0}},
      {"-2147483648 ABS", {INT32_MIN}},
      {"5 NEGATE 3 1+ 3 1- 3 2+ 3 2-", {-5, 4, 2, 5, 1}},
      {"3 7 MIN 3 7 MAX", {3, 7}},
      {"12 10 AND 12 10 OR 12 10 XOR 0 NOT 0 INVERT", {8, 14, 6, -1, -1}},
      {"1 2 < 2 1 < 3 3 = 3 3 <> 2 2 <= 1 2 >= 1 2 >", {-1, 0, -1, 0, -1, 0, 0}},
      {"-5 0< 0 0= 5 0> 0 0>", {-1, -1, -1, 0}},
      {"FALSE TRUE", {0, -1}},
      {"1 2 SWAP", {2, 1}},
      {"1 2 OVER", {1, 2, 1}},
      {"1 2 3 ROT", {2, 3, 1}},
      {"1 2 3 -ROT", {3, 1, 2}},
      {"1 2 NIP", {2}},
      {"1 2 TUCK", {2, 1, 2}},
      {"1 2 3 2 PICK 0 PICK", {1, 2, 3, 1, 1}},
      {"1 2 3 2 ROLL", {2, 3, 1}},
      {"1 2 3 1 ROLL 0 ROLL", {1, 3, 2}},
      {"1 2 2DUP", {1, 2, 1, 2}},
      {"1 2 3 4 2SWAP", {3, 4, 1, 2}},
      {"1 2 3 4 2OVER", {1, 2, 3, 4, 1, 2}},
      {"1 2 3 4 5 6 2ROT", {3, 4, 5, 6, 1, 2}},
      {"1 2 3 4 2DROP DEPTH", {1, 2, 2}},
      {"0 ?DUP 5 ?DUP", {0, 5, 5}},
      {"7 >R 8 R@ R> ", {8, 7, 7}},
      {"2.5E0 F>S 3.5E0 F>S -2.5E0 F>S 1E300 F>S", {2, 4, -2, INT32_MIN}},
      {"7 S>F F>S", {7}},
      {"1E0 2E0 F< 2E0 1E0 F< 1E0 1E0 F<= 1E0 1E0 F>= 1E0 1E0 F<>", {-1, 0, -1, -1, 0}},
      {"-1E0 FSQRT FDUP FDUP F= >R FDUP FDUP F<> >R FDUP F< R> R>", {0, -1, 0}},  // NaN
      {"2E0 3E0 F** F>S 10E0 FLOG F>S 1E0 FEXP FLN F>S", {8, 1, 1}},
      {"1E0 2E0 FMIN F>S 1E0 2E0 FMAX F>S 3E0 FNEGATE FABS F>S", {1, 2, 3}},
  };
  for (const StackCase& c : cases) {
    SetUp();
    ForthOutcome r = Run(c.source);
    EXPECT_EQ(r.compileCode, 0) << c.source;
    EXPECT_EQ(r.vmCode, 0) << c.source;
    EXPECT_EQ(Stack(), c.stack) << c.source;
  }
}

TEST_F(ForthTest, TagsTravelWithCellsAndTheDeeperOperandGivesItsTag) {
  Run("VARIABLE V 42 V ! V 4 + 4 - @");
  EXPECT_EQ(Stack(), (std::vector<int>{42}));
  SetUp();
  ForthOutcome r = Run("VARIABLE V 4 V + 4 - @");  // the number first: an integer, no address
  EXPECT_EQ(r.vmCode, FORTH_ADDRESS_FAULT);
  SetUp();
  Run("VARIABLE V 1 V SWAP 2.5E0 V 1 + 1 V + V 1 AND");
  EXPECT_EQ(Tags(), "AIFFAII");
  SetUp();
  Run("VARIABLE V V 1 OVER + 1 V OVER +");  // OVER + runs as one step
  EXPECT_EQ(Tags(), "AIIA");
}

TEST_F(ForthTest, MemoryWords) {
  const StackCase cases[] = {
      {"VARIABLE V 7 V ! V @ 5 V +! V @", {7, 12}},
      {"VARIABLE V V V ! V A@ V =", {-1}},
      {"CREATE B 8 ALLOT 300 B C! B C@ -2 B 2 + W! B 2 + W@", {44, -2}},
      {"FVARIABLE F 2.5E0 F F! F F@ F>S", {2}},
      {"VARIABLE V 0.1E0 V SF! V SF@ 0.1E0 F= V SF@ 0.1E0 F< 0= ", {0, -1}},
      {"\" abc\" COUNT SWAP C@", {3, 'a'}},
      {"VARIABLE V 1.5E0 V SF! V >R R@ SF@ F>S R@ 2 + 2 - SF@ F>S R> DROP", {2, 2}},
      {"1 SP@ @ DEPTH", {1, 1, 2}},
      // The stack's own cells through addresses: the top is read where it lies, and a store
      // reaches the cells that are the stack once its operands are gone.
      {"1 2 SP@ 4 + @", {1, 2, 1}},
      {"7 SP@ 4 - @ SP@ =", {7, -1}},  // the address names its own cell
      {"5 SP@ C@", {5, 5}},
      {"1 2 9 SP@ 8 + !", {9, 2}},
      {"1 2 SP@ 4 + !", {2}},
      {"0 0 2.5E0 SP@ 8 + F! F>S", {2}},
      {"2.5E0 SP@ F@ F+ F>S", {5}},
      {"1 2 OVER + SWAP", {3, 1}},
      {": FIB 0 SWAP 1 SWAP 0 DO OVER + SWAP LOOP DROP ; 10 FIB 40 FIB", {55, 102334155}},
  };
  for (const StackCase& c : cases) {
    SetUp();
    ForthOutcome r = Run(c.source);
    EXPECT_EQ(r.vmCode, 0) << c.source;
    EXPECT_EQ(Stack(), c.stack) << c.source;
  }
}

TEST_F(ForthTest, AddressCheckRemovesFirstForSomeWordsAndInPlaceForOthers) {
  struct Case {
    const char* source;
    std::vector<int> left;
  } cases[] = {
      {"5 @", {}}, {"1 5 !", {1}},   {"5 A@", {}},     {"5 F@", {}},
      {"5 C@", {5}}, {"5 W@", {5}}, {"1 5 +!", {1, 5}}, {"5 COUNT", {5}},
      // The same through a word without storage, whose address literal runs fused with
      // the memory word.
      {"CREATE B B @", {}}, {"CREATE B 5 B !", {5}}, {"CREATE B 5 B C!", {5}},
      {"CREATE B B C@", {0}}, {"CREATE B 5 B +!", {5, 0}},
      {"5 >R R@ SF@", {}},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Run(c.source).vmCode, FORTH_ADDRESS_FAULT) << c.source;
    EXPECT_EQ(Stack(), c.left) << c.source;
  }
}

TEST_F(ForthTest, CodeIsFusedOnlyAtInstructionPositionsWhenItIsPlaced) {
  if (!E().fuse) GTEST_SKIP() << "this engine runs every step plain";
  ForthCode code;
  std::istringstream in("73 1 + VARIABLE V V @ 2 DUP");
  std::ostringstream out;
  ASSERT_EQ(ForthCompile(E(), code, in, out), 0);
  ForthStorage placed = ForthPlaceCode(E(), code.Data(), code.Size());
  std::string listing = ForthDisassemble(placed.Data(), placed.Size());
  char address[16];
  std::snprintf(address, sizeof address, "0x%x", ForthFindWord(E(), "V")->storage.Address());
  EXPECT_EQ(listing, std::string("0 INTLIT 73\n5 LIT_PLUS 1\n10 PLUS\n11 LIT_FETCH ") + address +
                         "\n16 FETCH\n17 INTLIT 2\n22 DUP\n23 EXIT\n");
  EXPECT_EQ(ForthDisassemble(code.Data(), code.Size()).find("LIT_"), std::string::npos);
}

// Each run that the core performs as one step, in a word T where it is fused (the listing
// names it): what the plain steps give, and when its checks fail, the plain steps' failure
// and what they leave.
TEST_F(ForthTest, FusedRunsGiveWhatTheirStepsGive) {
  if (!E().fuse) GTEST_SKIP() << "this engine runs every step plain";
  struct Case {
    const char* source;
    const char* fused;
    std::vector<int> stack;
    int code = 0;
  } cases[] = {
      {": T 5 BEGIN DUP 0 > WHILE 1- REPEAT ;", "DUP_LIT_GT_BRANCH0", {0}},
      {": T 0 BEGIN 1+ DUP 10 = UNTIL ;", "DUP_LIT_EQ_BRANCH0", {10}},
      {": T 2 DUP 2 <> IF 1 THEN DUP 2 <= IF 3 THEN ;", "DUP_LIT_NE_BRANCH0", {2, 3}},
      {": T -3 DUP -3 >= IF 1 THEN DUP -4 < IF 2 THEN ;", "DUP_LIT_GE_BRANCH0", {-3, 1}},
      {": T 3 4 = IF 1 ELSE 2 THEN 3 4 < IF 5 THEN 4 4 > IF 6 THEN ;", "LIT_EQ_BRANCH0", {2, 5}},
      {": T 3 = IF 1 THEN ;", "LIT_EQ_BRANCH0", {3}, FORTH_DATA_UNDERFLOW},
      {": T 1 0 IF 2 THEN 3 5 IF 4 THEN ;", "LIT_BRANCH0", {1, 3, 4}},
      {": T 1 2 3 2 PICK 0 PICK ;", "LIT_PICK", {1, 2, 3, 1, 1}},
      {": T 0 3 0 DO I + LOOP 5 2 DO I + LOOP ;", "LIT_DO", {12}},
      {": T 0 5 2 1 + DO I + LOOP ;", "DO", {7}},
      {": T 0 DO LOOP ;", "LIT_DO", {}, FORTH_DATA_UNDERFLOW},
      {": T 1 1 PICK ;", "LIT_PICK", {1, 1}, FORTH_DATA_UNDERFLOW},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_EQ(Run(c.source).vmCode, 0) << c.source;
    const ForthWord* word = ForthFindWord(E(), "T");
    ASSERT_NE(word, nullptr) << c.source;
    EXPECT_NE(ForthDisassemble(word->storage.Data(), word->storage.Size()).find(c.fused),
              std::string::npos)
        << c.source << " has no " << c.fused;
    EXPECT_EQ(Run(ForthFindWord(E(), "U") ? "U" : "T").vmCode, c.code) << c.source;
    EXPECT_EQ(Stack(), c.stack) << c.source;
  }
}

TEST_F(ForthTest, HostWordsWriteTheirExactFormats) {
  struct Case {
    const char* source;
    const char* output;
    int vmCode;
  } cases[] = {
      {"10 0 DO I . LOOP", "0 1 2 3 4 5 6 7 8 9 ", 0},
      {"-5 . 65 EMIT 3 SPACES 0 SPACES -1 SPACES CR", "-5 A   \n", 0},
      {"2.5E0 F. 1E0 3E0 F/ F. 1E20 F. 180E0 DEG>RAD F.", "2.5 0.333333 1e+20 3.14159 ", 0},
      {".S", "<empty>\n", 0},
      {"1 2 .S", "\n\t\t2\n\t\t1\n", 0},
      {"VARIABLE V V .S DROP", "\n\taddr\t", 0},
      {".\" Hello\" \" xy\" COUNT TYPE", "Helloxy", 0},
      {".", "\nStack underflow. ", FORTH_HOST_UNDERFLOW},
      {"1E0 DROP F.", "\nStack underflow. ", FORTH_HOST_UNDERFLOW},
      {"5 5 TYPE", "", FORTH_WRONG_TAG},
  };
  for (const Case& c : cases) {
    SetUp();
    ForthOutcome r = Run(c.source);
    EXPECT_EQ(r.vmCode, c.vmCode) << c.source;
    EXPECT_EQ(r.output.substr(0, std::string(c.output).size()), c.output) << c.source;
  }
  SetUp();
  ForthOutcome r = Run("VARIABLE V V .");
  EXPECT_TRUE(std::regex_match(r.output, std::regex("0x[0-9a-f]+ "))) << r.output;
  EXPECT_EQ(r.output, "0x" + [this] {
    char text[16];
    std::snprintf(text, sizeof text, "%x ", static_cast<unsigned>(ForthFindWord(E(), "V")->storage.Address()));
    return std::string(text);
  }());
  SetUp();
  EXPECT_EQ(Run(".").output, "\nStack underflow. ");
  EXPECT_EQ(ForthDepth(E()), 0);
}

TEST_F(ForthTest, WordsListsTheDictionaryEightToALine) {
  ForthOutcome r = Run("WORDS");
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 15);
  EXPECT_EQ(r.output.find('\t'), std::string::npos);  // blanks align it, not tabs
  EXPECT_EQ(r.output.back(), '\n');
  // Every name starts in its column: the second line's names right below the first's.
  const std::string first = r.output.substr(0, r.output.find('\n'));
  const std::size_t next = first.size() + 1;
  const std::string second = r.output.substr(next, r.output.find('\n', next) - next);
  EXPECT_EQ(first.substr(0, 5), "WORDS");
  for (std::size_t at = 1; at < first.size(); ++at)
    if (first[at - 1] == ' ' && first[at] != ' ')
      EXPECT_TRUE(at < second.size() && second[at - 1] == ' ' && second[at] != ' ') << at;
  EXPECT_EQ(r.output.substr(r.output.size() - 4), "F>S\n");
}

TEST_F(ForthTest, AbortEmptiesTheStackAndEndsTheRunWithSuccess) {
  ForthOutcome r = Run("1 2 3 ABORT 4 5");
  EXPECT_EQ(r.vmCode, 0);
  EXPECT_EQ(ForthDepth(E()), 0);
}

TEST_F(ForthTest, DivisionByZeroAndWhatItLeaves) {
  EXPECT_EQ(Run("1 0 /").vmCode, FORTH_DIVISION_BY_ZERO);
  EXPECT_EQ(Stack(), (std::vector<int>{1}));
  SetUp();
  EXPECT_EQ(Run("7 0 /MOD").vmCode, FORTH_DIVISION_BY_ZERO);
  EXPECT_EQ(Stack(), (std::vector<int>{7}));
  SetUp();
  EXPECT_EQ(Run("1E0 0E0 F/").vmCode, FORTH_DIVISION_BY_ZERO);
  EXPECT_EQ(ForthDepth(E()), 4);
}

TEST_F(ForthTest, LoopsLeaveRollAndTheStackBetweenRuns) {
  // LEAVE leaves at once: the rest of the pass is not run.
  EXPECT_EQ(Run(": T 10 0 DO I DUP 3 = IF LEAVE THEN . LOOP ; T").output, "0 1 2 ");
  Run("DROP");  // the 3 that the left pass did not print
  EXPECT_EQ(Run(": T 10 0 DO I 3 = IF LEAVE THEN I . LOOP 99 . ; T").output, "0 1 2 99 ");
  EXPECT_EQ(Run(": T 3 0 DO 10 0 DO I 1 = IF LEAVE THEN J I + . LOOP LOOP ; T").output,
            "0 1 2 ");
  EXPECT_EQ(Run("5 0 DO I 2 = IF LEAVE THEN I . LOOP").output, "0 1 ");
  EXPECT_EQ(Run(": T 3 0 DO 2 0 DO J I + . LOOP LOOP ; T").output, "0 1 1 2 2 3 ");
  Run("1 2");
  Run("3");
  EXPECT_EQ(Stack(), (std::vector<int>{1, 2, 3}));
  ForthCode empty;
  std::ostringstream out;
  EXPECT_EQ(ForthRun(E(), empty, out), 0);
}

TEST_F(ForthTest, HostileScriptsEndWithACodeAndLeaveTheEngineHealthy) {
  struct Case {
    const char* source;
    int vmCode;
  } cases[] = {
      {"DROP", FORTH_DATA_UNDERFLOW},
      {"1 + ", FORTH_DATA_UNDERFLOW},
      {"1 OVER + SWAP", FORTH_DATA_UNDERFLOW},
      {": F 1 2 BEGIN OVER + SWAP 2DUP AGAIN ; F", FORTH_DATA_OVERFLOW},
      {"1 5 PICK", FORTH_DATA_UNDERFLOW},
      {"1 -1 ROLL", FORTH_DATA_UNDERFLOW},
      {": F BEGIN 1 AGAIN ; F", FORTH_DATA_OVERFLOW},
      {": F BEGIN 1E0 AGAIN ; F", FORTH_DATA_OVERFLOW},
      {"R>", FORTH_RETURN_UNDERFLOW},
      {"I", FORTH_RETURN_UNDERFLOW},
      {"1 >R 2 >R J", FORTH_RETURN_UNDERFLOW},
      {"LOOP", FORTH_RETURN_UNDERFLOW},
      {": F BEGIN 0 >R AGAIN ; F", FORTH_RETURN_OVERFLOW},
      {": F 10 0 DO 0 >R LOOP ; F", FORTH_BAD_RETURN},
      {"5 >R EXIT", FORTH_BAD_RETURN},
      {"1 2 3 >R >R >R LOOP", FORTH_BAD_RETURN},
      {"VARIABLE V V >R EXIT", FORTH_JUMP_OUT_OF_CODE},
      {"VARIABLE V 0 >R 5 >R V >R LOOP", FORTH_JUMP_OUT_OF_CODE},
      {"VARIABLE V V 1000000 + @", FORTH_ADDRESS_FAULT},
      {"VARIABLE V V 1 + @", FORTH_ADDRESS_FAULT},  // runs one byte past the block
      {"VARIABLE V V 1 - C@", FORTH_ADDRESS_FAULT},
      {"CREATE B B @", FORTH_ADDRESS_FAULT},
      {"CREATE B 10 ALLOT B 10 + C@", FORTH_ADDRESS_FAULT},
      {"SP@ 100000 + @", FORTH_ADDRESS_FAULT},
      {"RP@ 4 + @", FORTH_ADDRESS_FAULT},
      {"\" ab\" 100 TYPE", FORTH_ADDRESS_FAULT},
      {"CREATE B 2000000000 ALLOT", FORTH_OUT_OF_MEMORY},
      {"VARIABLE V 10 ALLOT", FORTH_HAS_STORAGE},
      {"1E0 ALLOT", FORTH_WRONG_TAG},
  };
  for (const Case& c : cases) {
    SetUp();
    ForthOutcome r = Run(c.source);
    EXPECT_EQ(r.compileCode, 0) << c.source;
    EXPECT_EQ(r.vmCode, c.vmCode) << c.source;
    Run("ABORT");  // what a failed run leaves on the stack stays there until emptied
    EXPECT_EQ(Run("1 2 + .").output, "3 ") << "after " << c.source;
  }
}

TEST_F(ForthTest, ForgedByteCodeCannotLeaveItsBlock) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int vmCode;
  } cases[] = {
      {{OP_BRANCH, 0x00, 0x10, 0x00, 0x00}, FORTH_JUMP_OUT_OF_CODE},
      {{OP_BRANCH, 0xF0, 0xFF, 0xFF, 0xFF}, FORTH_JUMP_OUT_OF_CODE},
      {{OP_CALL, 0x01, 0x00, 0x00, 0x00}, FORTH_JUMP_OUT_OF_CODE},
      {{OP_INTLIT, 1, 0}, FORTH_UNKNOWN_OPCODE},  // its operand runs off the end
      {{OP_DUP}, FORTH_DATA_UNDERFLOW},
      {{OP_FALSE}, FORTH_UNKNOWN_OPCODE},  // runs off the end of the code
  };
  for (const Case& c : cases) {
    SetUp();
    ForthCode code;
    code.EmitRaw(c.bytes.data(), c.bytes.size());
    std::ostringstream out;
    EXPECT_EQ(ForthRun(E(), code, out), c.vmCode) << int(c.bytes[0]);
  }
}

TEST_F(ForthTest, TheInterruptFlagStopsARunningProgram) {
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    E().Interrupt();
  });
  EXPECT_EQ(Run(": F BEGIN AGAIN ; F").vmCode, FORTH_INTERRUPTED);
  stopper.join();
  for (const char* source : {": F BEGIN AGAIN ; F", "0 0 DO LOOP", ": G ; : F BEGIN G AGAIN ; F"}) {
    E().Interrupt();
    EXPECT_EQ(Run(source).vmCode, FORTH_INTERRUPTED) << source;
  }
  E().ClearInterrupt();
  EXPECT_EQ(Run("1 .").output, "1 ");
}

TEST_F(ForthTest, EndlessLoopsOfEveryKindStopOnTheInterruptAndMemoryStaysBounded) {
  const char* loops[] = {
      // Back through EXIT to a forged return address: no branch, no LOOP.
      ": F 0 0 DO R@ 1 - >R EXIT LOOP ; F",
      // ALLOT over and over: what 0 ALLOT drops is released.
      ": F BEGIN 0 ALLOT 1000 ALLOT AGAIN ; F",
  };
  for (const char* source : loops) {
    SetUp();
    const std::size_t before = E().bytesHeld;
    std::thread stop([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      E().Interrupt();
    });
    ForthOutcome r = Run(source);
    stop.join();
    E().ClearInterrupt();
    // Stopped by the interrupt, not by running out of memory; and what the loop holds when
    // it stops is what it held at any time (a leak would have grown with every pass).
    EXPECT_EQ(r.vmCode, FORTH_INTERRUPTED) << source;
    EXPECT_LT(E().bytesHeld, before + (1 << 20)) << source;
  }
}

// A loop that turns inside one step stops on the interrupt where it is, not at its end: its
// 2^32 passes would take seconds, and the sum over the passes done is still above zero (the
// index wraps to negative numbers halfway, so all the passes would sum to below zero).
TEST_F(ForthTest, ALoopTurningInsideOneStepStopsOnTheInterrupt) {
  std::thread stop([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    E().Interrupt();
  });
  const ForthOutcome r = Run(": F 0E0 0 0 DO I S>F 0.5E0 F* F+ LOOP ; F");
  stop.join();
  E().ClearInterrupt();
  EXPECT_EQ(r.vmCode, FORTH_INTERRUPTED);
  const std::vector<int> cells = Stack();
  ASSERT_EQ(cells.size(), 2u);
  const double sum =
      std::bit_cast<double>(std::uint64_t(std::uint32_t(cells[0])) << 32 | std::uint32_t(cells[1]));
  EXPECT_GT(sum, 0.0);
}

TEST_F(ForthTest, ManySmallBlocksCountWhatTheyCostAndGoInLinearTime) {
  // Two hundred thousand variables: each costs more than its four bytes, and the teardown
  // (within the test's time limit) does not search for each block.
  const std::size_t before = E().bytesHeld;
  std::string source;
  for (int i = 0; i < 200000; ++i) source += "VARIABLE V" + std::to_string(i) + "\n";
  EXPECT_EQ(Run(source + "7 V199999 ! V199999 @ V0 @ + .").output, "7 ");
  EXPECT_GE(E().bytesHeld - before, 200000u * 100);
  m_engine = std::make_unique<ForthEngine>();
  EXPECT_EQ(E().bytesHeld, before);
}

TEST_F(ForthTest, TwoEnginesLiveSideBySide) {
  ForthEngine other;
  EXPECT_EQ(Run(": SQUARE DUP * ; VARIABLE V 7 SQUARE .").output, "49 ");
  std::ostringstream out;
  EXPECT_EQ(RunForthSource(other, "7 SQUARE .", out).compileCode, FORTH_COMPILE_UNKNOWN);
  EXPECT_EQ(ForthFindWord(other, "V"), nullptr);
  EXPECT_GT(E().bytesHeld, other.bytesHeld);
  // An interrupt stops only its own engine.
  other.Interrupt();
  EXPECT_EQ(Run(": F 3 0 DO I . LOOP ; F").output, "0 1 2 ");
  EXPECT_EQ(RunForthSource(other, ": G BEGIN AGAIN ; G", out).vmCode, FORTH_INTERRUPTED);
  // A compilation left unfinished in one does not reach into the other.
  EXPECT_EQ(RunForthSource(other, ": H 1", out).compileCode, FORTH_COMPILE_UNFINISHED);
  EXPECT_TRUE(other.compiler.compiling);
  EXPECT_FALSE(E().compiler.compiling);
  EXPECT_EQ(Run("2 3 + .").output, "5 ");
}

TEST(ForthEngines, RunOnTwoThreadsAtOnce) {
  // Nothing is shared between engines: each thread gets its own sums whatever the other does.
  auto sum = [](int n, std::string& output) {
    ForthEngine engine;
    std::ostringstream out;
    RunForthSource(engine, ": SUM 0 SWAP 0 DO I + LOOP ; " + std::to_string(n) + " SUM .", out);
    output = out.str();
  };
  std::string a, b;
  std::thread first(sum, 100000, std::ref(a)), second(sum, 2000, std::ref(b));
  first.join();
  second.join();
  EXPECT_EQ(a, "704982704 ");  // 4999950000 in 32 bits
  EXPECT_EQ(b, "1999000 ");
}

namespace {
// Words a host performs: one that doubles, one that takes a name, one that runs other code
// in the same engine (as a formula inside a script does).
class TestHost : public ForthHost {
 public:
  static constexpr int kTooLong = FORTH_HOST_CODE_FIRST;
  int Perform(ForthEngine& engine, int index, std::ostream& out) override {
    ForthHostStack stack(engine);
    std::int32_t n;
    std::string text;
    switch (index) {
      case 0:
        if (int r = stack.Int(0, n)) return r;
        stack.Drop(1);
        return stack.PushInt(2 * n);
      case 1:
        if (int r = stack.Text(0, text, 4096, kTooLong)) return r;
        stack.Drop(2);
        names.push_back(text);
        return stack.PushText(text + "!");
      case 2: {
        ForthCode inner;
        std::istringstream in("3 0 DO I LOOP + +");
        if (ForthCompile(engine, inner, in, out) != 0) return FORTH_UNKNOWN_OPCODE;
        return ForthRun(engine, inner, out);
      }
    }
    return FORTH_UNKNOWN_OPCODE;
  }
  std::vector<std::string> names;
};
}  // namespace

TEST_F(ForthTest, HostWordsTakeCheckedOperandsNamesAndMayRunCodeInside) {
  TestHost host;
  ForthBindHost(E(), host, {{"TWICE"}, {"NAMED", true}, {"NESTED"}});
  EXPECT_EQ(Run("21 TWICE .").output, "42 ");
  // Inside a definition and a loop; the name is taken when the word is compiled.
  ForthOutcome r = Run(": GREET 2 0 DO NAMED world TYPE LOOP ; GREET");
  EXPECT_EQ(r.vmCode, 0);
  EXPECT_EQ(r.output, "world!world!");
  EXPECT_EQ(host.names, (std::vector<std::string>{"world", "world"}));
  // The inner run works below the outer loop's return cells and leaves them alone.
  r = Run(": OUTER 3 0 DO NESTED . I . LOOP ; OUTER");
  EXPECT_EQ(r.vmCode, 0);
  EXPECT_EQ(r.output, "3 0 3 1 3 2 ");
  const std::string words = Run("WORDS").output;
  ASSERT_NE(words.find("TWICE"), std::string::npos);
  EXPECT_LT(words.find("TWICE"), words.find("NAMED"));
  EXPECT_LT(words.find("NAMED"), words.find("NESTED"));
  // Operands are checked before anything is taken.
  EXPECT_EQ(Run("TWICE").vmCode, FORTH_HOST_UNDERFLOW);
  EXPECT_EQ(Run("1E0 TWICE").vmCode, FORTH_WRONG_TAG);
  EXPECT_EQ(Stack().size(), 2u);  // the float stays
  // An address that names no block, a negative or huge count: nothing is read.
  SetUp();
  ForthBindHost(E(), host, {{"TWICE"}, {"TEXT", false}});
  EXPECT_EQ(Run("VARIABLE V  V 100 TEXT").vmCode, FORTH_ADDRESS_FAULT);
  EXPECT_EQ(Run("V -1 TEXT").vmCode, TestHost::kTooLong);
  EXPECT_EQ(Run("7 3 TEXT").vmCode, FORTH_ADDRESS_FAULT);  // an integer is no address
  // A word number the host does not have never reaches it.
  ForthCode forged;
  forged.Emit(OP_HOSTWORD);
  forged.Emit(9);
  forged.Emit(0);
  forged.Emit(OP_EXIT);
  std::ostringstream out;
  EXPECT_EQ(ForthRun(E(), forged, out), FORTH_UNKNOWN_OPCODE);
}
