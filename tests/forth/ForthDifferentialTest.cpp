// Fused and plain runs agree: random well-formed programs (loops, branches, memory words,
// floats, calls) run on an engine that fuses runs of steps and on one that runs every step
// plain, and everything a run leaves is compared: the output, both stacks with their tags,
// the codes and the message that says where a run stopped (an interrupt included).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"

using namespace torven;

namespace {

// Everything a run leaves that a program could see.
struct RunTrace {
  int compileCode = 0, vmCode = 0;
  std::string message, output;
  std::vector<int> data, returns;
  std::string dataTags, returnTags;
  bool operator==(const RunTrace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunTrace& t) {
  out << "codes " << t.compileCode << "/" << t.vmCode << " \"" << t.message << "\" output \"" << t.output
      << "\" data";
  for (int c : t.data) out << " " << c;
  return out << " tags " << t.dataTags << " returns " << t.returns.size();
}

// source run on a fresh engine that fuses or not; interruptAfter (ms, 0: never) interrupts it.
// vectorPasses, when given, is told how many loop passes ran as vectors.
RunTrace Trace(const std::string& source, bool fuse, int interruptAfter = 0,
               std::uint64_t* vectorPasses = nullptr) {
  ForthEngine engine;
  engine.fuse = fuse;
  std::ostringstream out;
  std::thread interrupter;
  if (interruptAfter > 0)
    interrupter = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(interruptAfter));
      engine.Interrupt();
    });
  const ForthFileResult r = RunForthSource(engine, source, out);
  if (interrupter.joinable()) interrupter.join();
  if (vectorPasses) *vectorPasses = engine.vectorLoops.Passes();
  RunTrace t;
  t.compileCode = r.compileCode, t.vmCode = r.vmCode, t.message = r.message, t.output = out.str();
  for (int i = ForthDepth(engine) - 1; i >= 0; --i) {
    t.data.push_back(ForthCell(engine, i));
    t.dataTags += static_cast<char>(ForthTag(engine, i));
  }
  for (int i = engine.rsp + 1; i < FORTH_RETURN_CELLS; ++i) {
    t.returns.push_back(engine.returnCells[i]);
    t.returnTags += static_cast<char>(engine.returnTags[i]);
  }
  return t;
}

// Random programs that compile and end: a word of statements over a simulated stack of
// integers (i) and floats (f), so that words get the operands they take as a rule; loops
// have literal bounds or counters of their own.
class ProgramMaker {
 public:
  explicit ProgramMaker(unsigned seed) : m_random(seed) {}

  std::string Make() {
    m_text = "VARIABLE V1 VARIABLE V2 VARIABLE C1 VARIABLE C2 VARIABLE C3 FVARIABLE FV CREATE A 64 ALLOT\n"
             "CREATE FA 4096 ALLOT CREATE FB 4096 ALLOT CREATE SA 2048 ALLOT\n"
             ": SQ DUP * ; : TWICE SQ 1+ ; : DEEP TWICE TWICE SQ ; : FSQ DUP F* ;\n"
             ": INIT 512 0 DO I 37 * 512 MOD 256 - S>F 0.37E0 F* FDUP FA I 8 * + F! SA I 4 * + SF! LOOP ;\n"
             ": SUM ( addr cells -- ) 0 SWAP 0 DO OVER I 4 * + @ XOR LOOP NIP . ;\nINIT\n: T ";
    m_stack.clear();
    m_doDepth = m_beginDepth = 0;
    Block(3 + Pick(10), 0);
    m_text += ";\nT\nFA 1024 SUM FB 1024 SUM SA 512 SUM\n";
    return m_text;
  }

 private:
  int Pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }
  std::string Int() {
    static const int kSpecial[] = {0, 1, -1, 2, 3, 7, 10, 63, 64, 255, 256, -32768, 65535, 2147483647, -2147483647};
    return std::to_string(Pick(3) ? Pick(40) - 5 : kSpecial[Pick(15)]);
  }
  std::string Float() {
    static const char* kFloats[] = {"1.5E0", "0.25E0", "-2E0", "3E0", "1E-3", "0E0", "1E30"};
    return kFloats[Pick(7)];
  }
  bool Top(char kind, int depth = 1) const {
    if (static_cast<int>(m_stack.size()) < depth) return false;
    for (int k = 0; k < depth; ++k)
      if (m_stack[m_stack.size() - 1 - k] != kind) return false;
    return true;
  }
  void Say(const std::string& words) { m_text += words + " "; }
  void Push(char kind) { m_stack.push_back(kind); }
  void Pop(int n = 1) { m_stack.resize(m_stack.size() - n); }

  // Statements, then the stack brought back to what it was (extra items printed or dropped,
  // missing ones pushed).
  void Block(int statements, int nesting) {
    const std::vector<char> entry = m_stack;
    for (int s = 0; s < statements; ++s) Statement(nesting);
    while (m_stack.size() > entry.size() ||
           !std::equal(m_stack.begin(), m_stack.end(), entry.begin())) {
      if (m_stack.empty()) break;
      Say(m_stack.back() == 'f' ? (Pick(2) ? "F." : "FDROP") : (Pick(2) ? "." : "DROP"));
      Pop();
    }
    for (std::size_t k = m_stack.size(); k < entry.size(); ++k) {
      Say(entry[k] == 'f' ? Float() : Int());
      Push(entry[k]);
    }
  }

  void Statement(int nesting) {
    switch (Pick(nesting < 2 ? 20 : 14)) {
      case 0: Say(Int()), Push('i'); break;
      case 1: Say(Pick(2) ? Float() : Int() + " S>F"), Push('f'); break;
      case 2:
        if (Top('i', 2)) {
          static const char* kOps[] = {"+", "-", "*", "/", "MOD", "AND", "OR", "XOR", "MIN", "MAX",
                                       "=", "<>", "<", ">", "<=", ">="};
          Say(kOps[Pick(16)]), Pop();
        } else {
          Say(Int()), Push('i');
        }
        break;
      case 3:
      case 18:
      case 19:  // a literal and the word that takes it: most of the fused runs
        if (Top('i')) {
          static const char* kOps[] = {"+", "-", "*", "/", "MOD", "AND", "OR", "XOR", "=", "<>", "<", ">", "<=", ">="};
          Say(Int() + " " + kOps[Pick(14)]);
        }
        break;
      case 4:
        if (Top('i')) {
          static const char* kOps[] = {"DUP", "1+", "1-", "2*", "2/", "NEGATE", "ABS", "SQ", "TWICE", "DEEP", "0="};
          const int op = Pick(11);
          Say(kOps[op]);
          if (op == 0) Push('i');
        } else if (m_stack.size() >= 2) {
          static const char* kOps[] = {"SWAP", "OVER", "NIP", "TUCK"};
          const int op = Pick(4);
          Say(kOps[op]);
          const char a = m_stack[m_stack.size() - 2], b = m_stack.back();
          if (op == 0) m_stack[m_stack.size() - 2] = b, m_stack.back() = a;
          if (op == 1) Push(a);
          if (op == 2) Pop(2), Push(b);
          if (op == 3) Pop(2), Push(b), Push(a), Push(b);
        }
        break;
      case 5:
        if (Top('f', 2)) {
          static const char* kOps[] = {"F+", "F-", "F*", "F/", "FMIN", "FMAX"};
          Say(kOps[Pick(6)]), Pop();
        } else if (Top('f')) {
          static const char* kOps[] = {"1.5E0 F*", "0.5E0 F+", "2E0 F-", "4E0 F/", "FSQ", "FNEGATE", "FABS", "F>S"};
          const int op = Pick(8);
          Say(kOps[op]);
          if (op == 7) Pop(), Push('i');
        }
        break;
      case 6:
        if (Top('f', 2)) {
          static const char* kOps[] = {"F<", "F>", "F=", "F<="};
          Say(kOps[Pick(4)]), Pop(2), Push('i');
        }
        break;
      case 7: {  // variables
        const std::string v = Pick(2) ? "V1" : "V2";
        switch (Pick(5)) {
          case 0: Say(v + " @"), Push('i'); break;
          case 1: Say(Int() + " " + v + " !"); break;
          case 2: Say(v + " @ " + Int() + " + " + v + " !"); break;
          case 3: Say(Int() + " " + v + " +!"); break;
          default:
            if (Top('f')) Say("FV F!"), Pop();
            else Say("FV F@"), Push('f');
        }
        break;
      }
      case 8: {  // the array, bytes and words, some offsets outside it
        const std::string at = "A " + std::to_string(Pick(9) ? Pick(64) : 60 + Pick(12)) + " +";
        switch (Pick(4)) {
          case 0: Say(at + " C@"), Push('i'); break;
          case 1: Say(Int() + " " + at + " C!"); break;
          case 2: Say(at + " W@"), Push('i'); break;
          default: Say(Int() + " " + at + " W!");
        }
        break;
      }
      case 9:
        if (Top('i')) Say("."), Pop();
        else if (Top('f')) Say("F."), Pop();
        break;
      case 10:  // IF … ELSE … THEN on a flag
        if (Top('i')) {
          if (Pick(2)) {
            Say("IF");
            Pop();
          } else {
            Say("DUP " + Int() + " = IF");  // the copy is the flag: the stack stays
          }
          Block(Pick(4), nesting + 1);
          if (Pick(2)) {
            Say("ELSE");
            Block(Pick(4), nesting + 1);
          }
          Say("THEN");
        }
        break;
      case 11:
        if (Top('i')) Say("DUP " + Int() + " < IF 1+ THEN");
        break;
      case 12:
        if (const int depth = Pick(2); static_cast<int>(m_stack.size()) > depth) {
          Say(std::to_string(depth) + " PICK");
          Push(m_stack[m_stack.size() - 1 - depth]);
        }
        break;
      case 13:
        if (m_doDepth > 0 && Top('f')) Say("I S>F F* 0.5E0 F+");
        break;
      case 14: {  // a counted loop over the array, I (and J) inside
        const int start = Pick(3);
        Say(std::to_string(start + 1 + Pick(20)) + " " + std::to_string(start) + " DO");
        ++m_doDepth;
        switch (Pick(4)) {
          case 0: Say("I A I + C!"); break;
          case 1: Say("A I + C@ V1 +!"); break;
          case 2: Say("I S>F FV F@ F+ FV F!"); break;
          default: Say("V2 @ I + V2 !");
        }
        if (m_doDepth > 1 && Pick(2)) Say("J V1 +!");
        Block(Pick(5), nesting + 1);
        if (Pick(5) == 0) Say("I 7 = IF LEAVE THEN");
        Say("LOOP");
        --m_doDepth;
        break;
      }
      case 16: {  // a long counted loop over the float arrays, as point walks are written
        static const char* kOps[] = {"FDUP F*",  "1.5E0 F+",        "I S>F F+",         "FSIN",
                                     "FCOS",     "FEXP",            "FSQRT",            "FABS",
                                     "0.5E0 F/", "V1 @ S>F F*",     "FNEGATE",          "FV F@ F-",
                                     "FDUP FATAN F-", "FA I 8 * + F@ F/", "3E0 FMIN", "I 2* S>F FMAX"};
        static const char* kTo[] = {"FA I 8 * + F!", "FB I 8 * + F!", "SA I 4 * + SF!",
                                    "FA I 1+ 8 * + F!", "SA 4 I 4 * + + SF!"};
        if (Pick(3) == 0) {  // integers made of the floats: stored, or summed on the stack
          static const char* kInts[] = {"3 *", "I XOR", "255 AND", "7 MOD", "I 1+ /", "ABS",
                                        "NEGATE", "2/", "I MAX", "0<", "V1 @ +", "1-"};
          static const char* kIntInto[] = {"+", "XOR", "MAX", "-", "SWAP -", "OR"};
          const bool sum = Pick(2);
          if (sum) Say(Int());
          Say(std::to_string(64 + Pick(400)) + " 0 DO " +
              (Pick(2) ? "FA I 8 * + F@ F>S" : "SA I 4 * + SF@ 10E0 F* F>S"));
          for (int k = Pick(4); k >= 0; --k) Say(kInts[Pick(12)]);
          if (sum && Pick(3) == 0) Say("OVER SA I 4 * + !");  // the value before the step
          Say(std::string(sum ? kIntInto[Pick(6)] : "FB I 4 * + !") + " LOOP");
          if (sum) Push('i');
          break;
        }
        // Or into a float on the stack that each pass replaces (a sum, a product …).
        static const char* kInto[] = {"F+", "F*", "FMIN", "FMAX", "F-", "FSWAP F-", "F/"};
        const bool into = Pick(3) == 0;
        if (into) Say(Float());
        Say(std::to_string(64 + Pick(400)) + " 0 DO " +
            (Pick(2) ? "FA I 8 * + F@" : "SA I 4 * + SF@"));
        for (int k = Pick(5); k >= 0; --k) Say(kOps[Pick(16)]);
        if (into && Pick(3) == 0) Say("FOVER FB I 8 * + F!");  // the value before the step
        Say(std::string(into ? kInto[Pick(7)] : kTo[Pick(5)]) + " LOOP");
        if (into) Push('f');
        break;
      }
      case 17: {  // the float stack words, on floats and on pairs of integers
        const std::size_t n = m_stack.size();
        const bool pairBelow = n >= 3 && m_stack[n - 2] == 'i' && m_stack[n - 3] == 'i';
        if (Top('f') && Pick(3) == 0) {
          Say("FDUP"), Push('f');
        } else if (Top('f', 2) && Pick(2)) {
          Say(Pick(2) ? "FSWAP" : "FOVER");
          if (m_text.ends_with("FOVER ")) Push('f');
        } else if (Top('f') && pairBelow) {
          Say("FSWAP");  // the float below the two integers
          m_stack[n - 3] = 'f', m_stack[n - 2] = 'i', m_stack[n - 1] = 'i';
        } else if (Top('f')) {
          Say("FDROP"), Pop();
        }
        break;
      }
      default: {  // a loop on a counter of its own
        if (m_beginDepth >= 3) break;
        const std::string c = "C" + std::to_string(++m_beginDepth);
        Say("0 " + c + " ! BEGIN");
        Block(Pick(4), nesting + 1);
        if (Pick(2)) {
          Say(c + " @ 1+ DUP " + c + " ! " + std::to_string(1 + Pick(12)) + " >= UNTIL");
        } else {
          Say(c + " @ 1+ DUP " + c + " ! " + std::to_string(1 + Pick(12)) + " < WHILE");
          Block(Pick(3), nesting + 1);
          Say("REPEAT");
        }
        --m_beginDepth;
      }
    }
  }

  std::mt19937 m_random;
  std::string m_text;
  std::vector<char> m_stack;
  int m_doDepth = 0, m_beginDepth = 0;  // loops open around the statement being made
};

}  // namespace

TEST(ForthDifferential, RandomProgramsRunTheSameFusedAndPlain) {
  // CI runs a bounded number; TORVEN_FORTH_PROGRAMS asks for more.
  const char* asked = std::getenv("TORVEN_FORTH_PROGRAMS");
  const int programs = asked ? std::atoi(asked) : 10000;
  int ran = 0, failed = 0, vectorized = 0;
  for (int seed = 1; seed <= programs; ++seed) {
    const std::string source = ProgramMaker(seed).Make();
    std::uint64_t passes = 0;
    const RunTrace fused = Trace(source, true, 0, &passes), plain = Trace(source, false);
    vectorized += passes > 0;
    ASSERT_EQ(fused, plain) << "program " << seed << ":\n" << source;
    ran += fused.compileCode == 0;
    failed += fused.vmCode != 0;
  }
  // The programs are well formed: they compile, and most of them run to their end.
  EXPECT_EQ(ran, programs);
  EXPECT_LT(failed, programs / 4);
  EXPECT_GT(vectorized, programs / 20);  // and loops of many of them ran as vectors
}

TEST(ForthDifferential, AnInterruptedRunStopsAlikeFusedAndPlain) {
  for (const char* endless : {"VARIABLE V : T BEGIN V @ 1 + V ! AGAIN ; T",
                              ": T 0 BEGIN DUP 5 = IF 1+ THEN 1 AND AGAIN ; T",
                              "CREATE A 8 ALLOT : T BEGIN 4 0 DO I A I + C! LOOP AGAIN ; T",
                              "CREATE A 80000 ALLOT : T BEGIN 10000 0 DO I S>F A I 8 * + F! "
                              "LOOP AGAIN ; T"}) {
    const RunTrace fused = Trace(endless, true, 50), plain = Trace(endless, false, 50);
    EXPECT_EQ(fused.vmCode, FORTH_INTERRUPTED) << endless;
    EXPECT_EQ(fused.vmCode, plain.vmCode) << endless;
    EXPECT_EQ(fused.message, plain.message) << endless;
    EXPECT_EQ(fused.dataTags, plain.dataTags) << endless;
  }
}

// Counted loops that run as vectors, and loops that must not (a pass reads what another
// writes, a pass writes before it reads, an address leaves its block, the stack changes from
// pass to pass), give what the plain steps give: every byte of the arrays, the output, the
// stacks and where a run stops.
TEST(ForthDifferential, LoopsRunAsVectorsGiveThePlainStepsResults) {
  const std::string prelude =
      "CREATE FA 8192 ALLOT  CREATE FB 8192 ALLOT  CREATE SA 4096 ALLOT  VARIABLE V  FVARIABLE FV\n"
      ": DUMP ( addr cells -- ) 0 DO DUP I 4 * + @ . LOOP DROP ;\n"
      ": AT ( i -- addr ) 8 * FA SWAP + ;\n"
      ": FILL 1000 0 DO I 37 * 1000 MOD 500 - S>F 0.37E0 F* FA I 8 * + F! LOOP ; FILL\n"
      "7 V ! 1.25E0 FV F!\n";
  const std::string dump = "\nFA 2048 DUMP FB 2048 DUMP SA 1024 DUMP\n";
  const struct {
    const char* body;
    bool vectors;
  } kLoops[] = {
      // The point-walking formula, arguments of every size for sin.
      {"1000 0 DO FA I 8 * + F@ FDUP FSIN FSWAP FNEGATE 1000E0 F/ FEXP F* FB I 8 * + F! LOOP", true},
      {"1000 0 DO FA I 8 * + F@ SA I 4 * + SF! LOOP "
       "1000 0 DO SA I 4 * + SF@ FCOS FTAN FATAN FABS FSQRT FLN FLOG FASIN FACOS SA I 4 * + SF! LOOP",
       true},
      {"1000 0 DO I 3 * 7 - FB I 4 * + ! I NEGATE FB 4000 + I 2* + W! I SA I + 100 + C! LOOP", true},
      {"1000 0 DO FA I 8 * + DUP F@ 2E0 F* 1E0 F+ ROT F! LOOP", true},  // in place
      {"1000 0 DO I AT F@ DEG>RAD 0.5E0 FMAX -0.5E0 FMIN FDUP 3E0 F** F+ I >R R@ S>F F+ R> DROP "
       "V @ S>F F* FV F@ F- RAD>DEG FB I 8 * + F! LOOP",
       true},
      {"2 0 DO 500 0 DO J 500 * I + S>F FB J 4000 * I 8 * + + F! LOOP LOOP", true},
      {"1000 0 DO FA 999 I - 8 * + F@ FB I 8 * + F! LOOP", true},  // backwards
      {"SA 1000 + SA DO I SA - I C! LOOP", true},                    // the index an address
      {"FB 1000 0 DO DUP I 8 * + I S>F ROT F! LOOP DROP", true},     // a cell from below
      // A division by zero at pass 500: the passes before it as vectors, then the failure.
      {"0E0 FA 4000 + F! 1000 0 DO 1E0 FA I 8 * + F@ F/ FB I 8 * + F! LOOP", true},
      // Floats on the stack that each pass replaces: a sum, a running least, a division by
      // zero at pass 500.
      {"0E0 1000 0 DO FA I 8 * + F@ F+ LOOP F.", true},
      {"1E30 1000 0 DO FA I 8 * + F@ FSIN FMIN LOOP F.", true},
      // … and each pass's value before the step stored, of a float and of an integer.
      {"0E0 1000 0 DO FDUP FB I 8 * + F! FA I 8 * + F@ F+ LOOP F.", true},
      {"7 1000 0 DO DUP SA I 4 * + ! I XOR LOOP .", true},
      {"7 1000 0 DO DUP SA I 4 * + ! DROP I LOOP .", true},
      {"0E0 FA 4000 + F! 1E0 1000 0 DO FA I 8 * + F@ F/ LOOP F.", true},
      {"7 0E0 1000 0 DO FA I 8 * + F@ F+ OVER DROP LOOP F. .", true},
      // Integers of each pass that are no start + step·pass: read, computed, stored, summed;
      // a division by zero at pass 500, in a row and in what the passes carry.
      {"1000 0 DO FA I 8 * + F@ F>S 3 * 100 - I XOR FB I 4 * + ! LOOP", true},
      {"1000 0 DO I 500 - FB I 4 * + ! LOOP 1000 0 DO 100000 FB I 4 * + @ / SA I 4 * + ! LOOP",
       true},
      {"2 0 DO 0 1000 0 DO I J 1+ * I 7 + XOR 255 AND + LOOP . LOOP", true},
      {"0 1000 0 DO I + LOOP . 5 1000 0 DO DROP I 3 * LOOP .", true},
      {"1000 0 DO I 500 - FB I 4 * + ! LOOP 1000000 1000 0 DO FB I 4 * + @ / LOOP .", true},
      // Not as vectors: values that each pass replaces by more than one step of them (as fast
      // step by step).
      {"0E0 1E0 1000 0 DO FA I 8 * + F@ FDUP FROT F+ FSWAP FROT F* 0.999E0 F* FSWAP "
       "FOVER FB I 8 * + F! LOOP F. F.",
       false},
      {"0E0 FA 4000 + F! 1E0 1000 0 DO FA I 8 * + F@ F/ 2E0 F+ LOOP F.", false},
      {"0 -1 1000 0 DO SA I + C@ I 2* MAX AND SWAP I 3 MOD 0= - SWAP LOOP . .", false},
      {"0 1000 0 DO FB I 2* + W@ S>F FSQRT F>S + 1000003 MOD LOOP .", false},
      // Integers read as a float's halves: one of each pass, one the passes replace.
      {"500 0 DO FB I 4 * + @ 0 SWAP FA I 8 * + F! LOOP", false},
      {"0 1000 0 DO DUP 0 FB I 8 * + F! 1 + LOOP .", false},
      // Nor these.
      {"0E0 1000 0 DO FA I 8 * + F@ F+ OVER FB I 4 * + ! LOOP F.", false},  // a half as a cell
      {"999 0 DO FA I 8 * + F@ 0.5E0 F* FA I 1+ 8 * + F! LOOP", false},  // the next pass reads it
      {"1000 0 DO I S>F FA I 8 * + F! FA I 8 * + F@ FDUP F* FB I 8 * + F! LOOP", false},
      {"1100 0 DO I S>F FB I 8 * + F! LOOP", false},  // pass 1024 leaves FB: an address fault
      {"1000 0 DO I V ! LOOP V @ .", false},               // every pass the same cell
      {"1000 0 DO FA I 8 * + F@ 0E0 F< IF 1 V +! THEN LOOP V @ .", false},
  };
  // The passes the prelude runs as vectors (its FILL), beside those of each loop.
  std::uint64_t filled = 0;
  Trace(prelude + dump, true, 0, &filled);
  for (const auto& loop : kLoops) {
    const std::string source = prelude + ": T " + loop.body + " ; T" + dump;
    std::uint64_t passes = 0;
    const RunTrace fused = Trace(source, true, 0, &passes), plain = Trace(source, false);
    passes -= filled;
    EXPECT_EQ(fused, plain) << loop.body;
    EXPECT_EQ(passes > 0, loop.vectors) << loop.body << ": " << passes << " passes as vectors";
    EXPECT_EQ(fused.compileCode, 0) << loop.body;
  }
}
