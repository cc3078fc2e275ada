// Formulas in X and Y: precedence, targets, codes, datasets, and the byte code emitted; fit
// models in X and parameters.
#include "expr/Expression.h"
#include "expr/FormulaModel.h"

#include <gtest/gtest.h>

#include <random>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "../forth/ForthTestSupport.h"
#include "forth/ForthDisasm.h"
#include "forth/ForthPointLoop.h"

using namespace torven;

namespace {

using Formula = std::function<double(double x, double y)>;

std::unique_ptr<Dataset> Points(std::vector<float> xy) {
  auto d = std::make_unique<RealDataset>(static_cast<int>(xy.size() / 2), "D", "");
  std::copy(xy.begin(), xy.end(), d->GetPoints());
  d->ComputeExtrema();
  return d;
}

class Expression : public ForthTest {
 protected:
  ExpressionResult Apply(Dataset* d, std::string_view text) {
    std::ostringstream out;
    return ApplyExpression(E(), d, text, out);
  }
};

}  // namespace

TEST_F(Expression, PrecedenceTargetsAndSigns) {
  struct Case {
    const char* text;
    char target;
    Formula f;
  } cases[] = {
      {"X*2", 'X', [](double x, double) { return x * 2; }},
      {"Y=X", 'Y', [](double x, double) { return x; }},
      {"X=Y*Y", 'X', [](double, double y) { return y * y; }},
      {"Y*2+X", 'Y', [](double x, double y) { return y * 2 + x; }},
      {"2*X+1", 'X', [](double x, double) { return 2 * x + 1; }},
      {"1+2*X", 'X', [](double x, double) { return 1 + 2 * x; }},
      {"X-2*3", 'X', [](double x, double) { return x - 6; }},
      {"X*2^3", 'X', [](double x, double) { return x * 8; }},
      {"X-Y^2", 'X', [](double x, double y) { return x - std::pow(y, 2); }},
      // A sign binds as in mathematics: below ^, above * and / (changed: -X^2 was (-X)^2).
      {"-X^2", 'X', [](double x, double) { return -std::pow(x, 2); }},
      {"X=-2^2+X*0", 'X', [](double x, double) { return -4 + x * 0; }},
      {"2^-X", 'X', [](double x, double) { return std::pow(2, -x); }},
      {"-X*Y", 'X', [](double x, double y) { return -x * y; }},
      {"Y=2*exp(-(X-1)^2)", 'Y', [](double x, double) { return 2 * std::exp(-std::pow(x - 1, 2)); }},
      // x and y are X and Y (changed: they were refused).
      {"y=2*x+y", 'Y', [](double x, double y) { return 2 * x + y; }},
      {"X-2-3", 'X', [](double x, double) { return x - 2 - 3; }},
      {"X/2/4", 'X', [](double x, double) { return x / 2 / 4; }},
      {"X^2^3", 'X', [](double x, double) { return std::pow(std::pow(x, 2), 3); }},
      {"X , * , 2", 'X', [](double x, double) { return x * 2; }},
      {"1+X*2^3", 'X', [](double x, double) { return 1 + x * 8; }},
      {"X^-2", 'X', [](double x, double) { return std::pow(x, -2); }},
      {"2*-X", 'X', [](double x, double) { return 2 * -x; }},
      {"--X+ +1", 'X', [](double x, double) { return x + 1; }},
      {"Y=2*X^2-1", 'Y', [](double x, double) { return 2 * std::pow(x, 2) - 1; }},
      {"Y=X*0+0.0+0E3", 'Y', [](double x, double) { return x * 0; }},  // zeros are numbers
      // An "=" drops what was compiled before it, whatever that was.
      {"=X*2", 'X', [](double x, double) { return x * 2; }},
      {"Y==X", 'Y', [](double x, double) { return x; }},
      {"X*-=Y", 'X', [](double, double y) { return y; }},
      {"Y = .5e1 * X", 'Y', [](double x, double) { return 5 * x; }},
  };
  const std::vector<float> xy = {1.5f, -2, -3, 0.25f, 7, 3};
  for (const Case& c : cases) {
    auto d = Points(xy);
    ExpressionResult r = Apply(d.get(), c.text);
    ASSERT_EQ(r.compileCode, 0) << c.text;
    ASSERT_EQ(r.runCode, 0) << c.text;
    for (int i = 0; i < 3; ++i) {
      float x = xy[2 * i], y = xy[2 * i + 1];
      float expected = static_cast<float>(c.f(x, y));
      EXPECT_EQ(d->GetPoints()[2 * i + (c.target == 'Y')], expected) << c.text << " at " << i;
      EXPECT_EQ(d->GetPoints()[2 * i + (c.target == 'X')], c.target == 'X' ? y : x)
          << c.text << " changed the other value";
    }
  }
}

TEST_F(Expression, RejectedTexts) {
  struct Case {
    std::string text;
    int code;
  } cases[] = {
      {"z*2", EXPRESSION_NO_VARIABLE},  {"Z", EXPRESSION_NO_VARIABLE},
      {"2*3", EXPRESSION_NO_VARIABLE},  {"(2)", EXPRESSION_NO_VARIABLE},
      {"X*(2", EXPRESSION_BAD_TEXT},    {"2 3", EXPRESSION_NO_VARIABLE},
      {"X)", EXPRESSION_BAD_TEXT},      {"X*()", EXPRESSION_BAD_TEXT},
      {"sin X", EXPRESSION_NO_VARIABLE}, {"X*sinh(X)", EXPRESSION_NO_VARIABLE},
      {"X sin(X)", EXPRESSION_NO_VARIABLE}, {"X pi", EXPRESSION_NO_VARIABLE},
      {"Y=(X", EXPRESSION_BAD_TEXT},   {"pi", EXPRESSION_NO_VARIABLE},
      {"X X", EXPRESSION_BAD_TEXT},     {"X 2", EXPRESSION_BAD_TEXT},
      {"2X", EXPRESSION_BAD_TEXT},      {"X*", EXPRESSION_BAD_TEXT},
      {"X**2", EXPRESSION_BAD_TEXT},    {"X*/2", EXPRESSION_BAD_TEXT},
      {"=", EXPRESSION_NO_VARIABLE},    {"X=", EXPRESSION_BAD_TEXT},
      {"X*=", EXPRESSION_BAD_TEXT},
      {"", EXPRESSION_NO_VARIABLE},     {"X+1e", EXPRESSION_NO_VARIABLE},
      {"X" + std::string(255, ' '), EXPRESSION_BAD_TEXT},  // 256 characters
  };
  for (const Case& c : cases) {
    ForthCode code;
    EXPECT_EQ(CompileExpression(code, c.text), c.code) << '"' << c.text << '"';
  }
  ForthCode code;
  EXPECT_EQ(CompileExpression(code, "X" + std::string(254, ' ')), 0);  // 255 characters
}

// A refused formula says its code, where and why, and shows the place.
TEST_F(Expression, RefusalsSayWhereAndWhy) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"Y=2*z+1", "Expression Compiler Error 2 at column 5: z is not a name here; the names are "
                  "X and Y\nY=2*z+1\n    ^"},
      {"Y=2*X+", "Expression Compiler Error 1 at column 7: an operand is missing at the end\n"
                 "Y=2*X+\n      ^"},
      {"Y=X**2", "Expression Compiler Error 1 at column 5: an operand is missing before '*'\n"
                 "Y=X**2\n    ^"},
      {"Y=sin(X", "Expression Compiler Error 1 at column 6: this '(' is never closed\n"
                  "Y=sin(X\n     ^"},
      {"Y=X)", "Expression Compiler Error 1 at column 4: ')' without its '('\nY=X)\n   ^"},
      {"Y=X$2", "Expression Compiler Error 1 at column 4: '$' is no part of a formula\n"
                "Y=X$2\n   ^"},
      {"2*3", "Expression Compiler Error 2: the formula names neither X nor Y"},
  };
  for (const Case& c : cases) {
    auto d = Points({1, 2});
    const ExpressionResult r = Apply(d.get(), c.text);
    EXPECT_EQ(ExpressionFailureMessage(r, d.get(), c.text), c.message) << c.text;
  }
}

TEST_F(Expression, ParenthesesFunctionsAndPi) {
  const double x = 0.75f, y = -2.5f;  // as the points hold them
  struct Case {
    const char* text;
    double expected;  // the new y, or x for an X target
  } cases[] = {
      {"Y=sin(X)", std::sin(x)},
      {"Y=2*(X+Y)^2", 2 * (x + y) * (x + y)},
      {"Y=-(X+1)^2", -(x + 1) * (x + 1)},  // the sign below ^ (changed: it was (-(X+1))^2)
      {"Y=-sin(X)^2", -std::sin(x) * std::sin(x)},
      {"Y=-sin(X)", -std::sin(x)},
      {"Y=SQRT(ABS(Y))+Cos (pi*X)", std::sqrt(2.5) + std::cos(M_PI * x)},
      {"Y=log(100)+ln(exp(X))-atan(1)*4", 2 + x - M_PI},
      {"Y=asin(X)+acos(X)+tan(Y)", std::asin(x) + std::acos(x) + std::tan(y)},
      {"X=((X))", x},
  };
  for (const Case& c : cases) {
    auto d = Points({static_cast<float>(x), static_cast<float>(y)});
    ExpressionResult r = Apply(d.get(), c.text);
    ASSERT_EQ(r.compileCode, 0) << c.text;
    ASSERT_EQ(r.runCode, 0) << c.text;
    const int target = c.text[0] == 'X' ? 0 : 1;
    EXPECT_FLOAT_EQ(d->GetPoints()[target], static_cast<float>(c.expected)) << c.text;
  }
}

TEST_F(Expression, TheProgramItEmits) {
  ForthCode code;
  ASSERT_EQ(CompileExpression(code, "Y=2*X"), 0);
  EXPECT_EQ(ForthDisassemble(code.Data(), code.Size()),
            "0 SWAP\n1 INTLIT 4\n6 STAR\n7 SWAP\n8 INTLIT 0\n13 TOR\n14 TOR\n15 DOSTART\n"
            "16 TOR\n17 TOR\n18 FLOATLIT 2\n27 RFETCH\n28 SFFETCH\n29 FSTAR\n30 RFROM\n"
            "31 DUP\n32 TWOSWAP\n33 ROT\n34 INTLIT 4\n39 PLUS\n40 SFSTORE\n41 RFETCH\n"
            "42 PLUS\n43 RFROM\n44 LOOP\n45 TWODROP\n46 EXIT\n");
}

// Placed, the program's head enters the native loop; the body stays the plain steps that take
// over at a point the native loop leaves to them.
TEST_F(Expression, PlacedForRunningTheProgramEntersTheNativeLoop) {
  ForthCode code;
  ASSERT_EQ(CompileExpression(code, "Y=2*X+Y"), 0);
  ForthStorage placed = ForthPlaceCode(E(), code.Data(), code.Size());
  std::string listing = ForthDisassemble(placed.Data(), placed.Size());
  for (const char* step : {"0 POINT_LOOP", "16 TOR_TOR", "27 RFETCH", "28 SFFETCH", "29 FSTAR",
                           "37 SFFETCH", "38 FPLUS", "49 SFSTORE", "53 LOOP"})
    EXPECT_NE(listing.find(std::string(step) + "\n"), std::string::npos) << step << "\n" << listing;
}

TEST_F(Expression, TheRecogniserReadsEveryLoopTheCompilerWrites) {
  struct Case {
    const char* text;
    std::size_t steps;
    bool readsY, storeY;
  } cases[] = {
      {"X+1", 3, false, false},        {"Y=X", 1, false, true},
      {"X=Y*Y", 3, true, false},       {"Y=-X^-2", 5, false, true},
      {"Y=2*X^2-1", 7, false, true},   {"X=2^X-Y^2*X/7+1.5E3", 13, true, false},
      {"Y=sin(X)*exp(-X/1000)", 8, false, true},  // functions run natively too
      {"Y=sqrt(abs(Y))+ln(1+X^2)", 10, true, true},
  };
  for (const Case& c : cases) {
    ForthCode code;
    ASSERT_EQ(CompileExpression(code, c.text), 0) << c.text;
    ForthStorage placed = ForthPlaceCode(E(), code.Data(), code.Size());
    for (const std::uint8_t* bytes : {code.Data(), static_cast<const std::uint8_t*>(placed.Data())}) {
      ForthPointLoop loop;
      ASSERT_TRUE(ParseForthPointLoop(bytes, code.Size(), loop)) << c.text;
      EXPECT_EQ(loop.length, code.Size() - 1) << c.text;  // all but the EXIT
      EXPECT_EQ(loop.steps.size(), c.steps) << c.text;
      EXPECT_EQ(loop.readsY, c.readsY) << c.text;
      EXPECT_EQ(loop.storeY, c.storeY) << c.text;
    }
    // Any change to the loop's frame is not the loop any more.
    for (std::size_t cut : {std::size_t(1), std::size_t(17), code.Size() - 2}) {
      std::vector<std::uint8_t> changed(code.Data(), code.Data() + code.Size());
      changed.insert(changed.begin() + cut, OP_DUP);
      ForthPointLoop loop;
      EXPECT_FALSE(ParseForthPointLoop(changed.data(), changed.size(), loop)) << c.text << cut;
    }
  }
}

// Runs the program for text over the dataset step by step: a no-op pair (DUP DROP) before
// the epilogue keeps the loop from being run natively.
int RunPlainSteps(ForthEngine& engine, Dataset* d, const std::string& text) {
  ForthCode code;
  if (CompileExpression(code, text) != 0) return -1;
  bool storeY = text.find_first_of("XY") != std::string::npos &&
                text[text.find_first_of("XY")] == 'Y';
  ForthCode tail;
  EmitPointLoopTail(tail, storeY);
  std::size_t epilogue = code.Size() - tail.Size() - 1;  // the tail, then EXIT
  ForthCode plain;
  plain.EmitRaw(code.Data(), epilogue);
  plain.Emit(OP_DUP);
  plain.Emit(OP_DROP);
  plain.EmitRaw(code.Data() + epilogue, code.Size() - epilogue);
  std::uint32_t address = engine.memory.Map(
      reinterpret_cast<std::uint8_t*>(d->GetPoints()),
      d->GetPointCount() * d->GetDimension() * 4, ForthBlockKind::Data);
  ForthCode loader;
  loader.Emit(OP_ADDRLIT);
  loader.Emit32(static_cast<std::int32_t>(address));
  loader.Emit(OP_INTLIT);
  loader.Emit32(d->GetDimension());
  loader.Emit(OP_INTLIT);
  loader.Emit32(d->GetPointCount());
  loader.Emit(OP_EXIT);
  std::ostringstream out;
  int r = ForthRun(engine, loader, out);
  if (r == 0) r = ForthRun(engine, plain, out);
  engine.memory.Unmap(address);
  return r;
}

TEST_F(Expression, TheNativeLoopGivesTheBitsOfThePlainSteps) {
  const float inf = INFINITY, nan = NAN;
  const std::vector<float> xy = {1.5f, -2,   -3,   0.25f, 7,     3,   0,      0,    -0.0f, 5,
                                 inf,  -inf, nan,  1,     1e38f, 1e-38f, 3e-45f, -7,  0.1f, 1e20f};
  for (const char* text : {"Y=2*X^2-1", "Y=X*X+Y", "Y=X/3-Y*2", "X=Y^0.5+X^3", "Y=-X^-2",
                           "X=(1)", "Y=X^2^2/Y", "X=2^X-Y^2*X/7+1.5E3", "Y=Y/X",
                           "Y=sin(X)*exp(-Y)", "X=-(X+Y)^2/sqrt(abs(Y))", "Y=X*X+X",
                           "Y=Y-X*(-X)+Y/(-Y)", "Y=(-X)*X+Y"}) {
    auto native = Points(xy), plain = Points(xy);
    ExpressionResult r = Apply(native.get(), text);
    if (r.compileCode != 0) continue;
    EXPECT_EQ(RunPlainSteps(E(), plain.get(), text), r.runCode) << text;
    // The same bits, but for the sign of a NaN that arithmetic makes: IEEE 754 leaves it open,
    // and a compiler may give a product's operands in either order (so one build of the plain
    // steps differs from another). A missing value stays missing.
    for (std::size_t i = 0; i < xy.size(); ++i) {
      const float a = native->GetPoints()[i], b = plain->GetPoints()[i];
      EXPECT_TRUE(std::memcmp(&a, &b, 4) == 0 || (std::isnan(a) && std::isnan(b)))
          << text << " value " << i << ": " << a << " against " << b;
    }
    Run("ABORT");  // a failed run leaves its operands on the stack
  }
}

// The functions run natively, four points at a time, give the plain steps' bits, and those are
// the C library's result narrowed or its neighbour: on hard arguments (near multiples of
// pi/2, the ends of exp's range, the edges of asin and acos, subnormals, zeros, infinities,
// NaN, arguments outside a domain) and on random ones of every size, neighbours in a group of
// four mixing small and huge arguments.
TEST_F(Expression, TheNativeFunctionsGiveThePlainStepsBitsWithinOneUlpOfTheCLibrary) {
  const float inf = INFINITY, nan = NAN;
  std::vector<float> x = {0.0f, -0.0f, 1.0f, -1.0f, 1.5707964f, 3.1415927f, 4.712389f,
                          6.2831855f, 1e22f, -1e22f, 3.4e38f, 88.72f, 88.73f, -87.3f, -103.9f,
                          -745.0f, 1e-45f, 1e-38f, 0.99999994f, 1.0000001f, 2.0f, -2.0f,
                          0.5f, 1e-7f, 100.0f, inf, -inf, nan, 710.0f, 1e5f, 0.785398f};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-40, 38);
  for (int i = 0; i < 20000; ++i) x.push_back(std::ldexp(mantissa(random), exponent(random) * 3 / 10 * 3));
  std::vector<float> xy;
  for (float v : x) xy.insert(xy.end(), {v, 1.0f});
  auto ordered = [](float f) {
    std::int32_t i;
    std::memcpy(&i, &f, 4);
    return i < 0 ? std::int64_t(INT32_MIN) - i : std::int64_t(i);
  };
  const std::map<std::string, double (*)(double)> library = {
      {"Y=sin(X)", std::sin}, {"Y=cos(X)", std::cos}, {"Y=tan(X)", std::tan},
      {"Y=asin(X)", std::asin}, {"Y=acos(X)", std::acos}, {"Y=atan(X)", std::atan},
      {"Y=exp(X)", std::exp}, {"Y=ln(X)", std::log}, {"Y=log(X)", std::log10}};
  for (const char* text : {"Y=sin(X)", "Y=cos(X)", "Y=tan(X)", "Y=asin(X)", "Y=acos(X)",
                           "Y=atan(X)", "Y=exp(X)", "Y=ln(X)", "Y=log(X)", "Y=sqrt(X)",
                           "Y=abs(X)", "Y=sin(X)*exp(-X/1000)", "Y=sqrt(abs(X))+ln(1+X^2)"}) {
    auto native = Points(xy), plain = Points(xy);
    ASSERT_EQ(Apply(native.get(), text).runCode, 0) << text;
    ASSERT_EQ(RunPlainSteps(E(), plain.get(), text), 0) << text;
    int differ = 0;
    for (std::size_t i = 1; i < xy.size(); i += 2) {
      const float a = native->GetPoints()[i], b = plain->GetPoints()[i];
      EXPECT_TRUE(std::memcmp(&a, &b, 4) == 0 || (std::isnan(a) && std::isnan(b)))
          << text << " at x = " << xy[i - 1] << ": " << a << " against " << b;
      const auto c = library.find(text);
      if (c == library.end()) continue;
      const float expected = static_cast<float>(c->second(xy[i - 1]));
      if (std::isnan(b) || std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(b) && std::isnan(expected)) << text << " at x = " << xy[i - 1];
        continue;
      }
      const std::int64_t apart = std::llabs(ordered(b) - ordered(expected));
      EXPECT_LE(apart, 1) << text << " at x = " << xy[i - 1] << ": " << b << " against " << expected;
      differ += apart != 0;
    }
    EXPECT_LT(differ, static_cast<int>(x.size()) / 100) << text;  // neighbours are rare
  }
}

TEST_F(Expression, TheExtremaFoldedAsPointsAreWrittenAreThoseOfAPassAfterwards) {
  // Blocks of the native loop and of the summary, a last block cut short, missing values,
  // x put out of order, and a division by zero that hands the rest to the plain steps; over
  // x sorted, or not and missing in places, or missing everywhere.
  const int n = 3 * 256 + 70;
  std::vector<float> sorted(2 * n);
  for (int i = 0; i < n; ++i) {
    sorted[2 * i] = static_cast<float>(i) / 8;
    sorted[2 * i + 1] = i % 97 == 5 ? NAN : std::sin(static_cast<float>(i));
  }
  std::vector<float> unsorted = sorted, missing = sorted;
  for (int i = 0; i < n; ++i) {
    if (i % 89 == 7) unsorted[2 * i] = i % 2 ? NAN : -5.0f;
    missing[2 * i] = NAN;
  }
  struct Case {
    const std::vector<float>& xy;
    const char* text;
  } cases[] = {{sorted, "Y=X*X-Y"}, {sorted, "Y=Y*1E39"},   {sorted, "X=-X"},
               {sorted, "X=X-3*Y"}, {sorted, "Y=1/(X-50)"}, {unsorted, "Y=Y*2+X"},
               {missing, "Y=Y-1"},  {unsorted, "X=X+1"}};
  for (const auto& [xy, text] : cases) {
    auto folded = Points(xy);
    Apply(folded.get(), text);
    auto passed = Points(std::vector<float>(folded->GetPoints(), folded->GetPoints() + 2 * n));
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(folded->GetExtrema()[k], passed->GetExtrema()[k]) << text << " " << k;
    ASSERT_EQ(folded->IsSortedByX(), passed->IsSortedByX()) << text;
    if (!folded->IsSortedByX()) continue;
    ASSERT_TRUE(folded->SummaryOfY() && passed->SummaryOfY()) << text;
    for (int a = 0; a < n; a += 61) {
      const auto p = folded->SummaryOfY()->Range(folded->GetPoints(), a, n - 1);
      const auto q = passed->SummaryOfY()->Range(passed->GetPoints(), a, n - 1);
      ASSERT_EQ(p.finite, q.finite) << text << " from " << a;
      if (p.finite) {
        EXPECT_EQ(p.low, q.low) << text << " from " << a;
        EXPECT_EQ(p.high, q.high) << text << " from " << a;
      }
    }
  }
}

TEST_F(Expression, ComplexDatasetsChangeTheRealPartOnly) {
  ComplexDataset c(2, "C", "");
  const float values[] = {1, 2, 3, 4, 5, 6};
  std::copy(std::begin(values), std::end(values), c.GetPoints());
  ExpressionResult r = Apply(&c, "Y=Y*10+X");
  EXPECT_EQ(r.runCode, 0);
  EXPECT_EQ(std::vector<float>(c.GetPoints(), c.GetPoints() + 6),
            (std::vector<float>{1, 21, 3, 4, 54, 6}));
  EXPECT_EQ(c.GetExtrema()[3], 54.0f);
}

TEST_F(Expression, DivisionByZeroStopsAtThatPoint) {
  auto d = Points({1, 10, 2, 10, 0, 10, 4, 10});
  ExpressionResult r = Apply(d.get(), "Y=Y/X");
  EXPECT_EQ(r.runCode, FORTH_DIVISION_BY_ZERO);
  EXPECT_EQ(std::vector<float>(d->GetPoints(), d->GetPoints() + 8),
            (std::vector<float>{1, 10, 2, 5, 0, 10, 4, 10}));
  EXPECT_EQ(d->GetExtrema()[2], 5.0f);  // recomputed all the same
  EXPECT_EQ(r.failedPoint, 2);
  EXPECT_EQ(ExpressionFailureMessage(r, d.get(), "Y=Y/X"),
            "Execution Error: 4: division by zero at point 3 (x = 0)");
  // Far into a large dataset, where the native loop hands the failing point to the plain steps.
  std::vector<float> many;
  for (int i = 0; i < 100000; ++i) many.insert(many.end(), {i == 76543 ? 0.0f : 1.5f, 1.0f});
  auto large = Points(many);
  r = Apply(large.get(), "Y=1/(X*2)");
  EXPECT_EQ(r.runCode, FORTH_DIVISION_BY_ZERO);
  EXPECT_EQ(r.failedPoint, 76543);
}

TEST_F(Expression, RunsAboveTheStackAndOnlyWithPoints) {
  Run("1 2 3");
  auto d = Points({1, 1});
  EXPECT_EQ(Apply(d.get(), "X+1").runCode, 0);
  EXPECT_EQ(Stack(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(Apply(nullptr, "X+1").ran);
  RealDataset empty(0, "E", "");
  EXPECT_FALSE(Apply(&empty, "X+1").ran);
  EXPECT_EQ(Stack(), (std::vector<int>{1, 2, 3}));
}

TEST_F(Expression, ARunCanBeInterrupted) {
  std::vector<float> xy(20000, 1.0f);
  auto d = Points(xy);
  E().Interrupt();
  EXPECT_EQ(Apply(d.get(), "X+1").runCode, FORTH_INTERRUPTED);
  E().ClearInterrupt();
}

TEST(FormulaModel, ParametersValuesAndRefusals) {
  const double a[] = {2, 0.5, -1, 4};
  struct Case {
    const char* text;
    int code;
    const char* parameters;
    double x, value;  // the formula at x with the parameters a
  } cases[] = {
      {"Y=A*exp(-B*X)+C", EXPRESSION_OK, "ABC", 2, 2 * std::exp(-1.0) - 1},
      {"A*X^2+B", EXPRESSION_OK, "AB", 3, 18.5},                  // no "=": y all the same
      {"Y=-(D+A)*sin(pi*X/2)", EXPRESSION_OK, "AD", 1, -2.5},    // D is a[1]: alphabetical
      {"Y=C*ln(X) + A", EXPRESSION_OK, "AC", std::exp(1.0), 2.5},
      {"Y=A/X", EXPRESSION_OK, "A", 0, INFINITY},
      {"Y=A*Y", EXPRESSION_NO_VARIABLE, "", 0, 0},  // y = f(x): Y names the result only
      {"X=A*X", EXPRESSION_NO_VARIABLE, "", 0, 0},
      {"Y=2*X", EXPRESSION_NO_VARIABLE, "", 0, 0},  // nothing to fit
      {"Y=a*X", EXPRESSION_NO_VARIABLE, "", 0, 0},  // parameters are capitals
      {"Y=A*", EXPRESSION_BAD_TEXT, "", 0, 0},
      {"Y=AB*X", EXPRESSION_BAD_TEXT, "", 0, 0},
  };
  for (const Case& c : cases) {
    FormulaModel model;
    ASSERT_EQ(model.Compile(c.text), c.code) << c.text;
    EXPECT_EQ(model.Parameters(), c.parameters) << c.text;
    if (c.code == EXPRESSION_OK) EXPECT_DOUBLE_EQ(model(c.x, a), c.value) << c.text;
    if (c.code != EXPRESSION_OK) EXPECT_TRUE(std::isnan(model(1, a))) << c.text;
  }
}

namespace {

// A random formula in X and the parameters A, B, C, with its value in long double: sums,
// products, quotients by a positive denominator, squares and the functions, on values that
// stay moderate (no difference of near values), so that double precision holds 12 digits.
struct RandomFormula {
  std::string text;
  std::function<long double(long double x, const std::map<char, long double>& a)> value;
};

RandomFormula MakeFormula(std::mt19937& random, int depth, bool parameters) {
  std::uniform_int_distribution<int> pick(0, depth > 0 ? 9 : 2);
  std::uniform_real_distribution<double> number(0.5, 2.0);
  const int kind = pick(random);
  if (kind == 0) return {"X", [](long double x, const auto&) { return x; }};
  if (kind == 1 && parameters) {
    const char letter = "ABC"[std::uniform_int_distribution<int>(0, 2)(random)];
    return {std::string(1, letter), [letter](long double, const auto& a) { return a.at(letter); }};
  }
  if (kind <= 2) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", number(random));
    const long double v = std::strtold(text, nullptr);
    return {text, [v](long double, const auto&) { return v; }};
  }
  RandomFormula l = MakeFormula(random, depth - 1, parameters);
  RandomFormula r = MakeFormula(random, depth - 1, parameters);
  auto lf = l.value, rf = r.value;
  switch (kind) {
    case 3:
      return {"(" + l.text + "+" + r.text + ")",
              [=](long double x, const auto& a) { return lf(x, a) + rf(x, a); }};
    case 4:
      return {"(" + l.text + "*" + r.text + ")",
              [=](long double x, const auto& a) { return lf(x, a) * rf(x, a); }};
    case 5:
      return {"(" + l.text + "/(1+abs(" + r.text + ")))",
              [=](long double x, const auto& a) { return lf(x, a) / (1 + std::fabs(rf(x, a))); }};
    case 6:
      return {"(" + l.text + ")^2", [=](long double x, const auto& a) {
                const long double v = lf(x, a);
                return v * v;
              }};
    case 7:
      return {"sin(" + l.text + ")", [=](long double x, const auto& a) { return std::sin(lf(x, a)); }};
    case 8:
      return {"exp(cos(" + l.text + "))",
              [=](long double x, const auto& a) { return std::exp(std::cos(lf(x, a))); }};
    default:
      return {"sqrt(1+ln(1+abs(" + l.text + ")))", [=](long double x, const auto& a) {
                return std::sqrt(1 + std::log(1 + std::fabs(lf(x, a))));
              }};
  }
}

}  // namespace

// The fit model and the point loop run the same steps through one evaluator: a random formula
// fitted with parameters gives, narrowed to a float, the bits the expression with the
// parameters written as numbers stores; in double it is the formula's value to 1e-12.
TEST_F(Expression, TheFitModelAndThePointLoopEvaluateFormulasAlike) {
  std::mt19937 random(20261217);
  std::uniform_real_distribution<float> xs(0.5f, 2.0f);
  std::vector<float> x(1000);
  for (float& v : x) v = xs(random);
  const std::map<char, long double> values = {{'A', 0.75L}, {'B', 1.25L}, {'C', 1.5L}};
  int checked = 0;
  for (int formula = 0; formula < 300; ++formula) {
    const RandomFormula f = MakeFormula(random, 4, true);
    std::string written = f.text;
    for (const auto& [letter, v] : values)
      for (std::size_t at; (at = written.find(letter)) != std::string::npos;)
        written.replace(at, 1, std::to_string(static_cast<double>(v)));
    FormulaModel model;
    if (f.text.size() + 2 > 255 || written.size() + 2 > 255 ||
        model.Compile("Y=" + f.text) != EXPRESSION_OK)
      continue;  // too long for a formula, or without a parameter
    std::vector<double> a;
    for (char letter : model.Parameters()) a.push_back(static_cast<double>(values.at(letter)));

    std::vector<float> xy(2 * x.size());
    for (std::size_t i = 0; i < x.size(); ++i) xy[2 * i] = x[i];
    std::unique_ptr<Dataset> d = Points(xy);
    const ExpressionResult r = Apply(d.get(), "Y=" + written);
    ASSERT_EQ(r.compileCode, 0) << written;
    ASSERT_EQ(r.runCode, 0) << written;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double modelled = model(x[i], a.data());
      const float narrowed = static_cast<float>(modelled), stored = d->GetPoints()[2 * i + 1];
      ASSERT_EQ(std::memcmp(&narrowed, &stored, 4), 0)
          << f.text << " at x = " << x[i] << ": " << narrowed << " and " << stored;
      const long double exact = f.value(x[i], values);
      ASSERT_LE(std::fabs(modelled - exact), 1e-12L * std::fabs(exact) + 1e-300L)
          << f.text << " at x = " << x[i];
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);  // most random formulas are fitted, not skipped
}
