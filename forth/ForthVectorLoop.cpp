// A counted loop run as vectors: the body read as values of the pass, and the passes run
// block by block.
#include "forth/ForthVectorLoop.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "forth/ForthEngineState.h"
#include "forth/FormulaSteps.h"
#include "forth/VectorMath.h"

namespace torven {

namespace {

using forth_engine::DS0;

constexpr int kRow = 256;          // passes a block
constexpr int kMostSteps = 4096;   // steps read in one body, the words it calls included
constexpr int kEntryCells = 32;    // cells below the loop that the body may reach
constexpr int kReturnCells = 16;   // cells below the loop's frame that J and R@ may reach
constexpr int kRefusalSlots = 256;

// A cell of the stacks in pass t: an integer a + b·t (mod 2^32) or another integer of the
// pass (a node of the graph), with its tag; or one half of a float that differs by pass.
struct Cell {
  bool half = false;
  bool high = false;  // a half: the float's high half (the deeper cell)
  std::uint8_t tag = FORTH_TAG_INT;
  std::uint32_t a = 0, b = 0;
  int node = -1;
  std::int32_t returnTo = -1;  // a call's return: where the caller goes on (a block offset)
  const ForthBlock* returnBlock = nullptr;
  int entry = -1;  // a cell below the loop, as it was: its place (0 the deepest read)
  int inode = -1;  // an integer that is no start + step·pass: its node
  bool operator==(const Cell&) const = default;
};

// A value of each pass. Floats: a literal or what is the same in every pass, a load, an
// integer of the pass made a float, a float of the stack that each pass replaces (a sum,
// say: what the pass before left), or a float word of earlier nodes.
struct Node {
  enum Op : std::uint8_t {
    CONSTANT, LOAD_SINGLE, LOAD_DOUBLE, FROM_INT, CARRIED, ADD, SUBTRACT, MULTIPLY, DIVIDE,
    POWER, MIN, MAX, NEGATE, FUNCTION,
    // Integers (rows of 32-bit cells): start + step·pass, a cell, byte or word read, an
    // integer of the stack that each pass replaces, a core word of one or two integers, a
    // float made an integer (F>S); and a float made of an integer node (S>F).
    INT_AFFINE, INT_LOAD, INT_CARRIED, INT_BINARY, INT_UNARY, INT_FROM_FLOAT, FROM_INT_NODE
  };
  Op op = CONSTANT;
  std::uint8_t function = 0;
  int x = -1, y = -1;
  double value = 0;
  std::uint32_t a = 0, b = 0;           // FROM_INT: a + b·t
  const std::uint8_t* at = nullptr;     // a load: pass 0's bytes
  std::int64_t stride = 0;
  bool carried = false;  // it depends on a value that each pass replaces: pass by pass
  bool integer = false;  // its rows hold 32-bit integers
  std::uint8_t opcode = 0;  // INT_BINARY, INT_UNARY: the core word; INT_LOAD: 1, 2 or 4 bytes
};

// A float or integer of the stack below the loop that each pass replaces: its (high half's)
// place among the cells read below the loop, and the node each pass leaves there.
struct Carried {
  int node = -1;
  std::size_t place = 0;
  int next = -1;
  double value = 0;  // before the pass under way (an integer's exactly)
  bool integer = false;
  std::uint8_t tag = FORTH_TAG_FLOAT;  // an integer's, as each pass leaves it
};

struct Store {
  enum Kind : std::uint8_t { SINGLE, DOUBLE, CELL, CHAR, WORD };
  Kind kind = CELL;
  int node = -1;               // a float's node, or an integer's that is no start + step·pass
  std::uint32_t a = 0, b = 0;  // an integer's value in pass t: a + b·t
  std::uint8_t* at = nullptr;  // pass 0's bytes
  std::int64_t stride = 0;
};

// Where a pass reads or writes, in the engine's addresses: width bytes at start + step·t.
struct Access {
  std::int64_t start = 0, step = 0;
  int width = 0;
  bool store = false;
  int order = 0;  // its place among the body's accesses
};

enum class Verdict { Runs, Declined, Refused };  // Refused: never, whatever the values

// The core's integer words of two cells and of one, on 32-bit cells; a division by zero is
// the caller's to catch first.
std::int32_t IntApply(std::uint8_t op, std::int32_t x, std::int32_t y) {
  switch (op) {
    case OP_PLUS: return forth_engine::Wrap(std::int64_t(x) + y);
    case OP_MINUS: return forth_engine::Wrap(std::int64_t(x) - y);
    case OP_STAR: return forth_engine::Wrap(std::int64_t(x) * y);
    case OP_SLASH: return (x == INT32_MIN && y == -1) ? INT32_MIN : x / y;
    case OP_MOD: return y == -1 ? 0 : x % y;
    case OP_MIN: return x < y ? x : y;
    case OP_MAX: return x > y ? x : y;
    case OP_AND: return x & y;
    case OP_OR: return x | y;
    case OP_XOR: return x ^ y;
    case OP_EQ: return x == y ? -1 : 0;
    case OP_NE: return x != y ? -1 : 0;
    case OP_LT: return x < y ? -1 : 0;
    case OP_GT: return x > y ? -1 : 0;
    case OP_LE: return x <= y ? -1 : 0;
    default: return x >= y ? -1 : 0;  // OP_GE
  }
}
std::int32_t IntApply(std::uint8_t op, std::int32_t x) {
  switch (op) {
    case OP_ONEPLUS: return forth_engine::Wrap(std::int64_t(x) + 1);
    case OP_ONEMINUS: return forth_engine::Wrap(std::int64_t(x) - 1);
    case OP_TWOPLUS: return forth_engine::Wrap(std::int64_t(x) + 2);
    case OP_TWOMINUS: return forth_engine::Wrap(std::int64_t(x) - 2);
    case OP_TWOSTAR: return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 1);
    case OP_TWOSLASH: return x >> 1;
    case OP_ABS: return x < 0 ? forth_engine::Wrap(-std::int64_t(x)) : x;
    case OP_NEGATE: return forth_engine::Wrap(-std::int64_t(x));
    case OP_NOT: return ~x;
    case OP_ZLT: return x < 0 ? -1 : 0;
    case OP_ZEQ: return x == 0 ? -1 : 0;
    default: return x > 0 ? -1 : 0;  // OP_ZGT
  }
}
// Whether a word's result keeps the deeper operand's tag (arithmetic) or is an integer's
// (bitwise words and tests).
bool KeepsTag(std::uint8_t op) {
  switch (op) {
    case OP_AND: case OP_OR: case OP_XOR: case OP_EQ: case OP_NE: case OP_LT: case OP_GT:
    case OP_LE: case OP_GE: case OP_ZLT: case OP_ZEQ: case OP_ZGT:
      return false;
    default:
      return true;
  }
}

std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Whether pass i's x and pass j's y (one of them a store) may touch the same byte in a way the
// passes run block by block would change: for i ≠ j, or in one pass with the store first.
bool Conflict(const Access& x, const Access& y, std::int64_t passes) {
  if (x.step != y.step) {
    auto low = [&](const Access& r) { return std::min(r.start, r.start + r.step * (passes - 1)); };
    auto high = [&](const Access& r) {
      return std::max(r.start, r.start + r.step * (passes - 1)) + r.width;
    };
    return low(x) < high(y) && low(y) < high(x);
  }
  // Overlap when d − x.width < step·k < d + y.width, with k = i − j.
  const std::int64_t d = y.start - x.start, s = x.step;
  std::int64_t kLow, kHigh;
  if (s == 0) {
    if (!(d - x.width < 0 && 0 < d + y.width)) return false;
    kLow = -(passes - 1), kHigh = passes - 1;
  } else {
    // m·k' in (lo, hi) with m = |s| and k' = k (or −k when s < 0).
    const std::int64_t m = s > 0 ? s : -s, lo = d - x.width, hi = d + y.width;
    kLow = FloorDivide(lo, m) + 1;
    kHigh = -FloorDivide(-hi, m) - 1;
    if (s < 0) std::swap(kLow, kHigh), kLow = -kLow, kHigh = -kHigh;
    kLow = std::max(kLow, -(passes - 1)), kHigh = std::min(kHigh, passes - 1);
  }
  if (kLow > kHigh) return false;
  if (kLow != 0 || kHigh != 0) return true;
  // The same pass only: a load before the store reads the old value either way.
  const Access& load = x.store ? y : x;
  const Access& store = x.store ? x : y;
  return load.store || load.order > store.order;
}

// Where and how a loop starts: its first step, the stacks (the loop's frame not pushed), the
// first index and the limit with their tags, and the passes.
struct LoopStart {
  const ForthBlock* block;
  const std::uint8_t* body;
  std::ptrdiff_t sp, rsp;
  std::int32_t index;
  std::uint8_t indexTag;
  std::int32_t limit;
  std::uint8_t limitTag;
  std::uint32_t passes;
};

}  // namespace

struct ForthVectorLoops::State {
  // The body read for one run.
  std::vector<Cell> data, returns;
  std::vector<Node> nodes;
  std::vector<Store> stores;
  std::vector<Access> accesses;
  std::vector<Carried> carried;
  std::vector<int> sequential;  // the nodes computed pass by pass, in order
  std::vector<Cell> entered;  // the cells below the loop that the body may reach
  std::vector<double> rows;
  std::vector<std::int32_t> irows;
  // What was learnt of loops, by their first step, while no code is unmapped: whether they
  // run as vectors, and the cells below them whose integers the passes replace.
  struct Refusal {
    const std::uint8_t* body = nullptr;
    std::uint64_t unmaps = 0;
    int declines = 0;
    bool refused = false;
    std::vector<char> carriedInts;
  };
  Refusal refusals[kRefusalSlots];

  Verdict Read(ForthEngine& e, const LoopStart& start, const std::uint8_t*& after,
               std::vector<char>& carriedInts);
  Verdict ReadOnce(ForthEngine& e, const LoopStart& start, const std::uint8_t*& after,
                   std::vector<char>& carriedInts, bool& again);
  std::uint32_t Runs(ForthEngine& e, std::uint32_t passes, std::ptrdiff_t sp);
};

namespace {

// The body read step by step into cells and nodes.
class Reader {
 public:
  Reader(ForthEngine& e, ForthVectorLoops::State& s, std::int64_t passes)
      : m_e(e), m_s(s), m_passes(passes) {}

  bool Pop(Cell& c) {
    if (m_s.data.size() <= m_floor) return false;
    c = m_s.data.back();
    m_s.data.pop_back();
    return true;
  }
  void Push(const Cell& c) {
    m_s.data.push_back(c);
    m_most = std::max(m_most, m_s.data.size());
  }
  void PushInt(std::uint32_t a, std::uint32_t b, std::uint8_t tag) {
    Cell c;
    c.tag = tag, c.a = a, c.b = b;
    Push(c);
  }
  // An integer on top (not a float's half). A cell below the loop read so is noted (a float
  // there cannot be one that the passes replace); an integer there that each pass replaces
  // becomes its node.
  bool PopInt(Cell& c) {
    if (!Pop(c) || c.half) return false;
    if (c.entry >= 0) {
      const auto place = static_cast<std::size_t>(c.entry);
      m_intRead.push_back(place);
      if (place < m_carriedInts.size() && m_carriedInts[place]) {
        c.inode = CarriedIntNode(place);
        c.entry = -1;
        if (c.inode < 0) return false;
      }
    }
    return true;
  }
  bool PopConstant(Cell& c) { return PopInt(c) && c.inode < 0 && c.b == 0; }
  // The node of an integer cell: its own, or start + step·pass made one.
  int IntNode(const Cell& c) {
    if (c.inode >= 0) return c.inode;
    Node n;
    n.op = Node::INT_AFFINE, n.integer = true, n.a = c.a, n.b = c.b;
    return AddNode(n);
  }
  // The integer below the loop at place, which each pass replaces: a node of its own, its
  // value what the cell holds; -1 when a float that the passes replace holds the cell.
  int CarriedIntNode(std::size_t place) {
    for (const Carried& c : m_s.carried) {
      if (c.integer && c.place == place) return c.node;
      if (!c.integer && (c.place == place || c.place + 1 == place)) return -1;
    }
    Node n;
    n.op = Node::INT_CARRIED, n.integer = true;
    n.value = static_cast<std::int32_t>(m_s.entered[place].a);
    Carried c;
    c.node = AddNode(n);
    c.place = place, c.integer = true, c.tag = m_s.entered[place].tag;
    m_s.carried.push_back(c);
    return c.node;
  }

  int AddNode(const Node& n) {
    m_s.nodes.push_back(n);
    return static_cast<int>(m_s.nodes.size()) - 1;
  }
  int Constant(double value) {
    Node n;
    n.value = value;
    return AddNode(n);
  }
  bool IsConstant(int node) const { return m_s.nodes[node].op == Node::CONSTANT; }
  // The float below the loop whose high half is at place: a node of its own, its value
  // what the cells hold (each pass may replace it); -1 when its cells overlap another value
  // that the passes replace.
  int CarriedNode(std::size_t place) {
    for (const Carried& c : m_s.carried) {
      if (c.integer) {
        if (c.place == place || c.place == place + 1) return -1;
        continue;
      }
      if (c.place == place) return c.node;
      if (c.place + 1 == place || place + 1 == c.place) return -1;
    }
    Node n;
    n.op = Node::CARRIED;
    n.value = std::bit_cast<double>(std::uint64_t(m_s.entered[place].a) << 32 |
                                    m_s.entered[place + 1].a);
    Carried c;
    c.node = AddNode(n);
    c.place = place;
    m_s.carried.push_back(c);
    return c.node;
  }
  double Value(int node) const { return m_s.nodes[node].value; }

  // A float's two cells: its high half deeper, its low half on top, as the core keeps them.
  void PushFloat(int node) {
    if (IsConstant(node)) {
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(Value(node));
      PushInt(static_cast<std::uint32_t>(bits >> 32), 0, FORTH_TAG_FLOAT);
      PushInt(static_cast<std::uint32_t>(bits), 0, FORTH_TAG_FLOAT);
      return;
    }
    Cell c;
    c.half = true, c.tag = FORTH_TAG_FLOAT, c.node = node;
    c.high = true;
    Push(c);
    c.high = false;
    Push(c);
  }
  bool PopFloat(int& node) {
    Cell low, high;
    if (!Pop(low) || !Pop(high)) return false;
    if (high.entry >= 0 && low.entry == high.entry + 1) {  // a float below the loop
      node = CarriedNode(static_cast<std::size_t>(high.entry));
      return node >= 0;
    }
    if (!low.half && !high.half && low.b == 0 && high.b == 0 && low.inode < 0 &&
        high.inode < 0) {
      // Cells below the loop read so are the same in every pass: none that the passes
      // replace (noted, as integer reads are).
      for (const Cell* c : {&low, &high}) {
        if (c->entry < 0) continue;
        const auto place = static_cast<std::size_t>(c->entry);
        if (place < m_carriedInts.size() && m_carriedInts[place]) return false;
        m_intRead.push_back(place);
      }
      node = Constant(std::bit_cast<double>(std::uint64_t(high.a) << 32 | low.a));
      return true;
    }
    if (!low.half || !high.half || low.node != high.node || low.high || !high.high) return false;
    node = low.node;
    return true;
  }

  // An address of every pass: its bytes for pass 0 and how far they move a pass, when all
  // passes' bytes lie in one data block outside the stacks.
  Verdict Address(const Cell& c, int width, bool store, std::uint8_t*& at, std::int64_t& stride,
                  Access& access) {
    if (c.half || c.inode >= 0) return Verdict::Refused;
    if (c.tag != FORTH_TAG_ADDRESS) return Verdict::Declined;
    const std::int64_t step = static_cast<std::int32_t>(c.b);
    const std::int64_t last = std::int64_t(c.a) + step * (m_passes - 1);
    const std::int64_t low = std::min<std::int64_t>(c.a, last);
    const std::int64_t high = std::max<std::int64_t>(c.a, last) + width;
    if (low < 0 || high > (std::int64_t(1) << 32) - 1) return Verdict::Declined;
    std::uint8_t* p = m_e.memory.Data(static_cast<std::uint32_t>(low),
                                      static_cast<std::uint32_t>(high - low));
    if (!p) return Verdict::Declined;
    auto inside = [&](const void* block, std::size_t bytes) {
      auto b = reinterpret_cast<std::uintptr_t>(block), q = reinterpret_cast<std::uintptr_t>(p);
      return q < b + bytes && b < q + static_cast<std::uintptr_t>(high - low);
    };
    if (inside(m_e.dataCells, sizeof m_e.dataCells) ||
        inside(m_e.returnCells, sizeof m_e.returnCells))
      return Verdict::Declined;
    at = p + (std::int64_t(c.a) - low);
    stride = step;
    access = Access{c.a, step, width, store, static_cast<int>(m_s.accesses.size())};
    m_s.accesses.push_back(access);
    return Verdict::Runs;
  }

  // A float word of one or two floats: folded when its operands are the same in every pass,
  // as the core computes it.
  Verdict Unary(Node::Op op, std::uint8_t function = 0) {
    int x;
    if (!PopFloat(x)) return Verdict::Refused;
    if (IsConstant(x)) {
      const double f = Value(x);
      double r = f;
      switch (op) {
        case Node::NEGATE: r = -f; break;
        case Node::FUNCTION: r = FormulaScalarFunction(function, f, false); break;
        default: break;
      }
      PushFloat(Constant(r));
      return Verdict::Runs;
    }
    Node n;
    n.op = op, n.function = function, n.x = x;
    PushFloat(AddNode(n));
    return Verdict::Runs;
  }
  Verdict Binary(Node::Op op) {
    int x, y;
    if (!PopFloat(y) || !PopFloat(x)) return Verdict::Refused;
    if (IsConstant(x) && IsConstant(y)) {
      const double f = Value(x), g = Value(y);
      if (op == Node::DIVIDE && g == 0.0) return Verdict::Declined;  // the first pass fails
      PushFloat(Constant(Apply(op, f, g)));
      return Verdict::Runs;
    }
    if (op == Node::DIVIDE && IsConstant(y) && Value(y) == 0.0) return Verdict::Declined;
    Node n;
    n.op = op, n.x = x, n.y = y;
    PushFloat(AddNode(n));
    return Verdict::Runs;
  }
  static double Apply(Node::Op op, double f, double g) {
    switch (op) {
      case Node::ADD: return f + g;
      case Node::SUBTRACT: return f - g;
      case Node::MULTIPLY: return f * g;
      case Node::DIVIDE: return f / g;
      case Node::POWER: return std::pow(f, g);
      case Node::MIN: return f > g ? g : f;
      case Node::MAX: return f < g ? g : f;
      default: return f;
    }
  }

  Verdict Step(std::uint8_t op, const std::uint8_t* operand, bool& end);

  ForthEngine& m_e;
  ForthVectorLoops::State& m_s;
  std::int64_t m_passes;
  std::vector<std::size_t> m_intRead;  // places below the loop read as integers
  std::vector<char> m_carriedInts;     // places below the loop whose integer passes replace
  std::size_t m_floor = 0;  // cells of the data stack below what the body may reach
  std::size_t m_most = 0;   // the data stack's most cells
  std::size_t m_mostReturns = 0;
  std::size_t m_frame = 0;  // the return stack's cells through the loop's frame
  const ForthBlock* m_block = nullptr;
  std::size_t m_position = 0;
};

// The stack words: how many cells each takes, and which of them (0 the deepest) it leaves.
struct Shuffle {
  std::uint8_t opcode;
  int takes;
  std::initializer_list<int> leaves;
};
constexpr Shuffle kShuffles[] = {
    {OP_DUP, 1, {0, 0}},          {OP_DROP, 1, {}},
    {OP_SWAP, 2, {1, 0}},         {OP_OVER, 2, {0, 1, 0}},
    {OP_ROT, 3, {1, 2, 0}},       {OP_MROT, 3, {2, 0, 1}},
    {OP_NIP, 2, {1}},             {OP_TUCK, 2, {1, 0, 1}},
    {OP_TWODUP, 2, {0, 1, 0, 1}}, {OP_TWODROP, 2, {}},
    {OP_TWOSWAP, 4, {2, 3, 0, 1}}, {OP_TWOOVER, 4, {0, 1, 2, 3, 0, 1}},
    {OP_TWOROT, 6, {2, 3, 4, 5, 0, 1}},
};

Verdict Reader::Step(std::uint8_t op, const std::uint8_t* operand, bool& end) {
  for (const Shuffle& shuffle : kShuffles) {
    if (shuffle.opcode != op) continue;
    Cell taken[6];
    for (int k = shuffle.takes - 1; k >= 0; --k)
      if (!Pop(taken[k])) return Verdict::Declined;
    for (int k : shuffle.leaves) Push(taken[k]);
    return Verdict::Runs;
  }
  Cell a, b;
  std::int32_t literal;
  switch (op) {
    case OP_INTLIT:
    case OP_ADDRLIT:
      std::memcpy(&literal, operand, 4);
      PushInt(static_cast<std::uint32_t>(literal), 0,
              op == OP_INTLIT ? FORTH_TAG_INT : FORTH_TAG_ADDRESS);
      return Verdict::Runs;
    case OP_FLOATLIT: {
      double f;
      std::memcpy(&f, operand, 8);
      PushFloat(Constant(f));
      return Verdict::Runs;
    }
    case OP_I:
    case OP_J: {
      const std::size_t depth = op == OP_I ? 3 : 6;
      if (m_s.returns.size() < depth) return Verdict::Declined;
      Push(m_s.returns[m_s.returns.size() - depth]);
      return Verdict::Runs;
    }
    case OP_PICK: {
      if (!PopConstant(a)) return Verdict::Refused;
      const std::int32_t u = static_cast<std::int32_t>(a.a);
      if (u < 0 || static_cast<std::size_t>(u) >= m_s.data.size() - m_floor)
        return Verdict::Declined;
      Push(m_s.data[m_s.data.size() - 1 - u]);
      return Verdict::Runs;
    }
    case OP_TOR:
      if (!Pop(a)) return Verdict::Declined;
      m_s.returns.push_back(a);
      m_mostReturns = std::max(m_mostReturns, m_s.returns.size());
      return Verdict::Runs;
    case OP_RFROM:
    case OP_RFETCH:
      if (m_s.returns.size() <= m_frame) return Verdict::Refused;  // the loop's own cells
      Push(m_s.returns.back());
      if (op == OP_RFROM) m_s.returns.pop_back();
      return Verdict::Runs;
    // Integers: sums and differences of start + step·pass stay so, and products with a
    // value of every pass; values of every pass fold; the rest become nodes. The deeper
    // operand's tag, or an integer's, as the core gives it.
    case OP_PLUS: case OP_MINUS: case OP_STAR: case OP_SLASH: case OP_MOD: case OP_MIN:
    case OP_MAX: case OP_AND: case OP_OR: case OP_XOR: case OP_EQ: case OP_NE: case OP_LT:
    case OP_GT: case OP_LE: case OP_GE: {
      if (!PopInt(b) || !PopInt(a)) return Verdict::Refused;
      Cell r;
      r.tag = KeepsTag(op) ? a.tag : FORTH_TAG_INT;
      const bool affine = a.inode < 0 && b.inode < 0;
      if (affine && op == OP_PLUS) {
        r.a = a.a + b.a, r.b = a.b + b.b;
      } else if (affine && op == OP_MINUS) {
        r.a = a.a - b.a, r.b = a.b - b.b;
      } else if (affine && op == OP_STAR && (a.b == 0 || b.b == 0)) {
        r.a = a.a * b.a, r.b = a.b * b.a + b.b * a.a;
      } else if (affine && a.b == 0 && b.b == 0) {
        const std::int32_t x = static_cast<std::int32_t>(a.a), y = static_cast<std::int32_t>(b.a);
        if ((op == OP_SLASH || op == OP_MOD) && y == 0) return Verdict::Declined;
        r.a = static_cast<std::uint32_t>(IntApply(op, x, y));
      } else {
        if ((op == OP_SLASH || op == OP_MOD) && b.inode < 0 && b.b == 0 && b.a == 0)
          return Verdict::Declined;  // the first pass fails
        Node n;
        n.op = Node::INT_BINARY, n.integer = true, n.opcode = op;
        n.x = IntNode(a), n.y = IntNode(b);
        r.inode = AddNode(n);
      }
      Push(r);
      return Verdict::Runs;
    }
    case OP_ONEPLUS: case OP_ONEMINUS: case OP_TWOPLUS: case OP_TWOMINUS: case OP_TWOSTAR:
    case OP_TWOSLASH: case OP_ABS: case OP_NEGATE: case OP_NOT: case OP_ZLT: case OP_ZEQ:
    case OP_ZGT: {
      if (!PopInt(a)) return Verdict::Refused;
      Cell r;
      r.tag = KeepsTag(op) ? a.tag : FORTH_TAG_INT;
      const bool affine = a.inode < 0;
      if (affine && (op == OP_ONEPLUS || op == OP_ONEMINUS || op == OP_TWOPLUS ||
                     op == OP_TWOMINUS)) {
        r.a = a.a + static_cast<std::uint32_t>(IntApply(op, 0)), r.b = a.b;
      } else if (affine && (op == OP_TWOSTAR || op == OP_NEGATE)) {
        r.a = static_cast<std::uint32_t>(IntApply(op, static_cast<std::int32_t>(a.a)));
        r.b = static_cast<std::uint32_t>(IntApply(op, static_cast<std::int32_t>(a.b)));
      } else if (affine && a.b == 0) {
        r.a = static_cast<std::uint32_t>(IntApply(op, static_cast<std::int32_t>(a.a)));
      } else {
        Node n;
        n.op = Node::INT_UNARY, n.integer = true, n.opcode = op, n.x = IntNode(a);
        r.inode = AddNode(n);
      }
      Push(r);
      return Verdict::Runs;
    }
    // Memory: cells, bytes and words read where every pass reads the same; floats read and
    // anything written where the address moves with the pass.
    case OP_FETCH:
    case OP_AFETCH:
    case OP_CFETCH:
    case OP_WFETCH: {
      if (!PopInt(a)) return Verdict::Refused;
      if (a.b != 0 && op == OP_AFETCH) return Verdict::Refused;
      const int width = op == OP_CFETCH ? 1 : op == OP_WFETCH ? 2 : 4;
      std::uint8_t* p;
      std::int64_t stride;
      Access access;
      if (Verdict v = Address(a, width, false, p, stride, access); v != Verdict::Runs) return v;
      if (a.b != 0) {  // a cell, byte or word of each pass
        Node n;
        n.op = Node::INT_LOAD, n.integer = true, n.opcode = static_cast<std::uint8_t>(width);
        n.at = p, n.stride = stride;
        Cell r;
        r.inode = AddNode(n);
        Push(r);
        return Verdict::Runs;
      }
      std::int32_t value;
      if (width == 1) {
        value = *p;
      } else if (width == 2) {
        std::int16_t w;
        std::memcpy(&w, p, 2);
        value = w;
      } else {
        std::memcpy(&value, p, 4);
      }
      PushInt(static_cast<std::uint32_t>(value), 0,
              op == OP_AFETCH ? FORTH_TAG_ADDRESS : FORTH_TAG_INT);
      return Verdict::Runs;
    }
    case OP_FFETCH:
    case OP_SFFETCH: {
      if (!PopInt(a)) return Verdict::Refused;
      const bool single = op == OP_SFFETCH;
      Node n;
      std::uint8_t* p;
      Access access;
      if (Verdict v = Address(a, single ? 4 : 8, false, p, n.stride, access); v != Verdict::Runs)
        return v;
      if (a.b == 0) {  // the same float in every pass
        float s;
        double f;
        if (single) std::memcpy(&s, p, 4), f = s;
        else std::memcpy(&f, p, 8);
        PushFloat(Constant(f));
        return Verdict::Runs;
      }
      n.op = single ? Node::LOAD_SINGLE : Node::LOAD_DOUBLE;
      n.at = p;
      PushFloat(AddNode(n));
      return Verdict::Runs;
    }
    case OP_STORE:
    case OP_CSTORE:
    case OP_WSTORE:
    case OP_FSTORE:
    case OP_SFSTORE: {
      if (!PopInt(a)) return Verdict::Refused;
      Store s;
      s.kind = op == OP_STORE    ? Store::CELL
               : op == OP_CSTORE ? Store::CHAR
               : op == OP_WSTORE ? Store::WORD
               : op == OP_FSTORE ? Store::DOUBLE
                                 : Store::SINGLE;
      const int width = op == OP_CSTORE ? 1 : op == OP_WSTORE ? 2 : op == OP_FSTORE ? 8 : 4;
      if (s.kind == Store::SINGLE || s.kind == Store::DOUBLE) {
        if (!PopFloat(s.node)) return Verdict::Refused;
      } else {
        if (!PopInt(b)) return Verdict::Refused;
        s.a = b.a, s.b = b.b, s.node = b.inode;
      }
      Access access;
      if (Verdict v = Address(a, width, true, s.at, s.stride, access); v != Verdict::Runs)
        return v;
      // A pass that writes over its own earlier bytes, or every pass the same bytes.
      if (std::abs(s.stride) < width) return Verdict::Declined;
      m_s.stores.push_back(s);
      return Verdict::Runs;
    }
    case OP_STOF: {
      if (!PopInt(a)) return Verdict::Refused;
      if (a.inode >= 0) {
        Node n;
        n.op = Node::FROM_INT_NODE, n.x = a.inode;
        PushFloat(AddNode(n));
        return Verdict::Runs;
      }
      if (a.b == 0) {
        PushFloat(Constant(static_cast<double>(static_cast<std::int32_t>(a.a))));
        return Verdict::Runs;
      }
      Node n;
      n.op = Node::FROM_INT, n.a = a.a, n.b = a.b;
      PushFloat(AddNode(n));
      return Verdict::Runs;
    }
    case OP_FTOS: {
      int x;
      if (!PopFloat(x)) return Verdict::Refused;
      if (IsConstant(x)) {
        PushInt(static_cast<std::uint32_t>(forth_engine::FloatToInt(Value(x))), 0, FORTH_TAG_INT);
        return Verdict::Runs;
      }
      Node n;
      n.op = Node::INT_FROM_FLOAT, n.integer = true, n.x = x;
      Cell r;
      r.inode = AddNode(n);
      Push(r);
      return Verdict::Runs;
    }
    case OP_FPLUS: return Binary(Node::ADD);
    case OP_FMINUS: return Binary(Node::SUBTRACT);
    case OP_FSTAR: return Binary(Node::MULTIPLY);
    case OP_FSLASH: return Binary(Node::DIVIDE);
    case OP_FPOW: return Binary(Node::POWER);
    case OP_FMIN: return Binary(Node::MIN);
    case OP_FMAX: return Binary(Node::MAX);
    case OP_FNEGATE: return Unary(Node::NEGATE);
    case OP_DEGRAD:
    case OP_RADDEG:
      // f / 180 * pi, or f / pi * 180: the core's two roundings.
      PushFloat(Constant(op == OP_DEGRAD ? 180.0 : std::numbers::pi));
      if (Verdict v = Binary(Node::DIVIDE); v != Verdict::Runs) return v;
      PushFloat(Constant(op == OP_DEGRAD ? std::numbers::pi : 180.0));
      return Binary(Node::MULTIPLY);
    case OP_CALL: {
      std::uint32_t target;
      std::memcpy(&target, operand, 4);
      const ForthBlock* to = m_block;
      const std::uint8_t* code = m_e.memory.CodeAt(target, to);
      if (!code) return Verdict::Refused;
      Cell r;
      r.tag = FORTH_TAG_ADDRESS;
      r.a = m_block->base + static_cast<std::uint32_t>(m_position + 4);
      r.returnTo = static_cast<std::int32_t>(m_position + 5);
      r.returnBlock = m_block;
      m_s.returns.push_back(r);
      m_mostReturns = std::max(m_mostReturns, m_s.returns.size());
      m_block = to;
      m_position = static_cast<std::size_t>(code - to->data);
      return Verdict::Runs;
    }
    case OP_EXIT: {
      if (m_s.returns.size() <= m_frame || m_s.returns.back().returnTo < 0) return Verdict::Refused;
      const Cell r = m_s.returns.back();
      m_s.returns.pop_back();
      m_block = r.returnBlock;
      m_position = static_cast<std::size_t>(r.returnTo);
      return Verdict::Runs;
    }
    case OP_LOOP:
      end = true;
      return Verdict::Runs;
    default:
      if (IsVectorFunction(op)) return Unary(Node::FUNCTION, op);
      return Verdict::Refused;
  }
}

}  // namespace

Verdict ForthVectorLoops::State::Read(ForthEngine& e, const LoopStart& start,
                                      const std::uint8_t*& after,
                                      std::vector<char>& carriedInts) {
  // Integers below the loop that the passes replace are found by reading the body; it is
  // read again with them as values of the pass (and the next time the loop starts, at once:
  // one that a pass leaves as it was is the same in every pass all the same).
  for (int reading = 0; reading < 2; ++reading) {
    bool again = false;
    const Verdict v = ReadOnce(e, start, after, carriedInts, again);
    if (!again) return v;
  }
  return Verdict::Refused;
}

Verdict ForthVectorLoops::State::ReadOnce(ForthEngine& e, const LoopStart& start,
                                          const std::uint8_t*& after,
                                          std::vector<char>& carriedInts, bool& again) {
  const auto [block, body, sp, rsp, index, indexTag, limit, limitTag, passes] = start;
  data.clear(), returns.clear(), nodes.clear(), stores.clear(), accesses.clear();
  carried.clear();
  Reader r(e, *this, passes);
  // The cells the body may reach below the loop, as they are now.
  const std::ptrdiff_t depth = DS0 - sp;
  const std::ptrdiff_t entry = std::min<std::ptrdiff_t>(depth, kEntryCells);
  for (std::ptrdiff_t k = entry - 1; k >= 0; --k) {
    Cell c;
    c.a = static_cast<std::uint32_t>(e.dataCells[sp + 1 + k]);
    c.tag = e.dataTags[sp + 1 + k];
    c.entry = static_cast<int>(data.size());
    data.push_back(c);
  }
  entered = data;
  if (carriedInts.size() != entered.size()) carriedInts.clear();  // learnt of another depth
  r.m_carriedInts = carriedInts;
  r.m_most = data.size();
  const std::ptrdiff_t below = std::min<std::ptrdiff_t>(e.rsFloor - rsp, kReturnCells);
  for (std::ptrdiff_t k = below - 1; k >= 0; --k) {
    Cell c;
    c.a = static_cast<std::uint32_t>(e.returnCells[rsp + 1 + k]);
    c.tag = e.returnTags[rsp + 1 + k];
    returns.push_back(c);
  }
  Cell frame[3];
  frame[0].a = static_cast<std::uint32_t>(index), frame[0].b = 1, frame[0].tag = indexTag;
  frame[1].a = static_cast<std::uint32_t>(limit), frame[1].tag = limitTag;
  frame[2].a = block->base + static_cast<std::uint32_t>(body - block->data);
  frame[2].tag = FORTH_TAG_ADDRESS;
  for (const Cell& c : frame) returns.push_back(c);
  r.m_frame = r.m_mostReturns = returns.size();
  r.m_block = block;
  r.m_position = static_cast<std::size_t>(body - block->data);
  bool end = false;
  for (int steps = 0; !end; ++steps) {
    if (steps == kMostSteps || r.m_position >= r.m_block->size) return Verdict::Refused;
    const std::uint8_t op = ForthUnfuse(r.m_block->data[r.m_position]);
    const int operandSize = ForthOperandSize(op);
    if (r.m_position + 1 + operandSize > r.m_block->size) return Verdict::Refused;
    const std::size_t at = r.m_position;
    const ForthBlock* in = r.m_block;
    if (Verdict v = r.Step(op, in->data + at + 1, end); v != Verdict::Runs) return v;
    if (r.m_block == in && r.m_position == at) r.m_position = at + 1 + operandSize;
    if (end) after = in->data + at + 1;
  }
  // Every pass must begin as the first: both stacks as they were, in the loop's own words.
  if (r.m_block != block || returns.size() != r.m_frame) return Verdict::Refused;
  for (int k = 0; k < 3; ++k)
    if (!(returns[r.m_frame - 3 + k] == frame[k])) return Verdict::Refused;
  // The cells below the loop as they were, or floats and integers that each pass replaces.
  if (data.size() != entered.size()) return Verdict::Refused;
  for (std::size_t k = 0; k < data.size(); ++k) {
    if (data[k] == entered[k]) continue;
    if (!data[k].half) {
      if (data[k].entry >= 0) return Verdict::Refused;  // a cell moved from another place
      if (k >= carriedInts.size() || !carriedInts[k]) {  // to be read again as one
        carriedInts.resize(entered.size());
        carriedInts[k] = 1;
        again = true;
        continue;
      }
      const int c = r.CarriedIntNode(k);
      if (c < 0) return Verdict::Refused;
      const int next = r.IntNode(data[k]);
      if (next != c)
        for (Carried& f : carried)
          if (f.node == c) f.next = next, f.tag = data[k].tag;
      continue;
    }
    const Cell& high = data[k];
    if (k + 1 == data.size() || !high.half || !high.high || !(data[k + 1].half) ||
        data[k + 1].high || data[k + 1].node != high.node)
      return Verdict::Refused;
    const int node = high.node;
    const int c = r.CarriedNode(k);
    if (c < 0) return Verdict::Refused;
    if (node != c)
      for (Carried& f : carried)
        if (f.node == c) f.next = node;
    ++k;
  }
  if (again) return Verdict::Declined;
  // A float or integer below the loop that no pass replaces is the same in every pass; what
  // depends on one that passes replace is computed pass by pass.
  for (Carried& c : carried) {
    if (c.next < 0) {
      Node& n = nodes[c.node];
      if (c.integer) n.op = Node::INT_AFFINE, n.a = static_cast<std::uint32_t>(static_cast<std::int32_t>(n.value)), n.b = 0;
      else n.op = Node::CONSTANT;
    } else if (!c.integer && std::find_if(r.m_intRead.begin(), r.m_intRead.end(), [&](std::size_t p) {
                 return p == c.place || p == c.place + 1;
               }) != r.m_intRead.end()) {
      return Verdict::Refused;  // its cells read as integers: each pass would see new ones
    }
  }
  std::erase_if(carried, [&](const Carried& c) { return c.next < 0; });
  sequential.clear();
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    Node& n = nodes[k];
    const bool x = n.x >= 0, y = n.y >= 0;
    if (!n.integer && n.op != Node::FROM_INT_NODE && x && nodes[n.x].op == Node::CONSTANT &&
        (!y || nodes[n.y].op == Node::CONSTANT)) {
      // Of floats the same in every pass: folded as the core computes it.
      const double f = nodes[n.x].value, g = y ? nodes[n.y].value : 0;
      if (n.op == Node::DIVIDE && g == 0.0) return Verdict::Declined;  // the first pass fails
      n.value = n.op == Node::NEGATE     ? -f
                : n.op == Node::FUNCTION ? FormulaScalarFunction(n.function, f, false)
                                         : Reader::Apply(n.op, f, g);
      n.op = Node::CONSTANT;
    }
    const bool root = n.op == Node::CARRIED || n.op == Node::INT_CARRIED;
    n.carried = root || (x && nodes[n.x].carried) || (y && nodes[n.y].carried);
    if (n.carried && !root) sequential.push_back(static_cast<int>(k));
  }
  for (Carried& c : carried) c.value = nodes[c.node].value;
  // Values that each pass replaces pay as vectors when a pass leaves them without using them,
  // or when there is one, made by one step of it and a value of the pass (two operands, a
  // float word's or an integer word's); longer chains run as fast step by step.
  if (sequential.empty()) {
    for (const Carried& c : carried)
      if (nodes[c.next].carried) return Verdict::Refused;
  } else {
    if (carried.size() != 1 || sequential.size() != 1 || carried[0].next != sequential[0])
      return Verdict::Refused;
    const Node& n = nodes[sequential[0]];
    const bool binary = n.op == Node::INT_BINARY ||
                        (!n.integer && n.x >= 0 && n.y >= 0 && n.op != Node::FROM_INT_NODE);
    if (!binary || nodes[n.x].carried == nodes[n.y].carried) return Verdict::Refused;
  }
  // Room for what the plain steps push, on both stacks.
  const std::ptrdiff_t pushed = static_cast<std::ptrdiff_t>(r.m_most - entered.size());
  const std::ptrdiff_t returned = static_cast<std::ptrdiff_t>(r.m_mostReturns - (r.m_frame - 3));
  if (sp < pushed + 2 || rsp < returned + 2) return Verdict::Declined;
  // Nothing a pass reads or writes may be what another pass writes, nor what the same pass
  // writes before it reads it.
  for (std::size_t i = 0; i < accesses.size(); ++i)
    for (std::size_t j = i + 1; j < accesses.size(); ++j)
      if ((accesses[i].store || accesses[j].store) && Conflict(accesses[i], accesses[j], passes))
        return Verdict::Declined;
  if (stores.empty() && carried.empty()) return Verdict::Refused;  // nothing to do
  return Verdict::Runs;
}

namespace {

#define TORVEN_INLINE [[gnu::always_inline]] inline

template <class F>
TORVEN_INLINE void Each(double* out, int count, F f) {
  for (int j = 0; j < count; ++j) out[j] = f(j);
}

// What a block of passes works on: the nodes with a row each, the stores, the values that
// each pass replaces (as the block finds them, then as it leaves them) and the nodes that
// depend on them.
struct Work {
  const std::vector<Node>& nodes;
  const std::vector<Store>& stores;
  std::vector<Carried>& carried;
  const std::vector<int>& sequential;
  double* rows;
  std::int32_t* irows;  // an integer node's row
};

// The values that each pass replaces, pass by pass: a value that a pass leaves without using
// any of them is the last pass's; one step of the value and a value of the pass (a sum, a
// product, a count, a running least or greatest, a mask …) runs in a register. Returns the
// passes done: fewer than count when a division by zero comes first.
TORVEN_INLINE int RunPassByPass(Work& w, int count) {
  const std::vector<Node>& nodes = w.nodes;
  auto row = [&](int node) { return w.rows + static_cast<std::size_t>(node) * kRow; };
  auto irow = [&](int node) { return w.irows + static_cast<std::size_t>(node) * kRow; };
  // A value of pass j of a node that no carried value reaches.
  auto at = [&](int node, int j) -> double {
    const Node& n = nodes[node];
    if (n.op == Node::CONSTANT) return n.value;
    return n.integer ? static_cast<double>(irow(node)[j]) : row(node)[j];
  };
  // Each carried value's own row holds it as each pass finds it (a store may take it).
  auto before = [&](const Carried& c, int j, double v) {
    if (nodes[c.node].integer) irow(c.node)[j] = static_cast<std::int32_t>(v);
    else row(c.node)[j] = v;
  };
  if (w.sequential.empty()) {
    for (Carried& c : w.carried) {
      for (int j = 0; j < count; ++j) before(c, j, j == 0 ? c.value : at(c.next, j - 1));
      if (count > 0) c.value = at(c.next, count - 1);
    }
    return count;
  }
  Carried& carried = w.carried[0];
  const int step = w.sequential[0];
  const Node& n = nodes[step];
  const bool left = nodes[n.x].carried;  // the carried value is the left operand
  const int other = left ? n.y : n.x;
  if (n.integer) {
    std::int32_t* out = irow(step);
    std::int32_t* own = irow(carried.node);
    auto v = static_cast<std::int32_t>(carried.value);
    const bool divides = n.opcode == OP_SLASH || n.opcode == OP_MOD;
    for (int j = 0; j < count; ++j) {
      own[j] = v;
      const auto o = static_cast<std::int32_t>(at(other, j));
      if (divides && (left ? o : v) == 0) {
        carried.value = v;
        return j;
      }
      out[j] = v = left ? IntApply(n.opcode, v, o) : IntApply(n.opcode, o, v);
    }
    carried.value = v;
    return count;
  }
  double* out = row(step);
  double* own = row(carried.node);
  double v = carried.value;
  auto run = [&](auto f) {
    for (int j = 0; j < count; ++j) {
      own[j] = v;
      const double o = at(other, j);
      out[j] = v = left ? f(v, o) : f(o, v);
    }
    return count;
  };
  int done = count;
  switch (n.op) {
    case Node::ADD: run([](double f, double g) { return f + g; }); break;
    case Node::SUBTRACT: run([](double f, double g) { return f - g; }); break;
    case Node::MULTIPLY: run([](double f, double g) { return f * g; }); break;
    case Node::POWER: run([](double f, double g) { return std::pow(f, g); }); break;
    case Node::MIN: run([](double f, double g) { return f > g ? g : f; }); break;
    case Node::MAX: run([](double f, double g) { return f < g ? g : f; }); break;
    case Node::DIVIDE:
      for (int j = 0; j < count; ++j) {
        own[j] = v;
        const double o = at(other, j), divisor = left ? o : v;
        if (divisor == 0.0) {
          done = j;
          break;
        }
        out[j] = v = left ? v / o : o / v;
      }
      break;
    default: break;
  }
  carried.value = v;
  return done;
}

// Passes first … first + count − 1 of every node into its row (a constant's row unused):
// those of the carried floats pass by pass, the others a row at a time; then the stores.
// Returns the passes done, fewer than count when a division by zero comes first.
TORVEN_INLINE int RunBlock(Work& w, std::int64_t first, int count) {
  const std::vector<Node>& nodes = w.nodes;
  double* rows = w.rows;
  auto row = [&](int node) { return rows + static_cast<std::size_t>(node) * kRow; };
  auto irow = [&](int node) { return w.irows + static_cast<std::size_t>(node) * kRow; };
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const Node& n = nodes[k];
    double* out = row(static_cast<int>(k));
    std::int32_t* iout = irow(static_cast<int>(k));
    if (n.carried) continue;
    switch (n.op) {
      case Node::CONSTANT:
      case Node::CARRIED:
      case Node::INT_CARRIED:
        break;
      case Node::INT_AFFINE: {
        const std::uint32_t start = n.a + n.b * static_cast<std::uint32_t>(first);
        for (int j = 0; j < count; ++j)
          iout[j] = static_cast<std::int32_t>(start + n.b * static_cast<std::uint32_t>(j));
        break;
      }
      case Node::INT_LOAD: {
        const std::uint8_t* p = n.at + first * n.stride;
        for (int j = 0; j < count; ++j) {
          const std::uint8_t* q = p + j * n.stride;
          if (n.opcode == 1) {
            iout[j] = *q;
          } else if (n.opcode == 2) {
            std::int16_t v;
            std::memcpy(&v, q, 2);
            iout[j] = v;
          } else {
            std::memcpy(&iout[j], q, 4);
          }
        }
        break;
      }
      case Node::INT_BINARY: {
        const std::int32_t* x = irow(n.x);
        const std::int32_t* y = irow(n.y);
        if (n.opcode == OP_SLASH || n.opcode == OP_MOD)
          count = static_cast<int>(std::find(y, y + count, 0) - y);  // a division by zero
        auto each = [&](auto f) {
          for (int j = 0; j < count; ++j) iout[j] = f(x[j], y[j]);
        };
        auto wrap = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
        switch (n.opcode) {
          case OP_PLUS:
            each([&](std::uint32_t a, std::uint32_t b) { return wrap(a + b); });
            break;
          case OP_MINUS:
            each([&](std::uint32_t a, std::uint32_t b) { return wrap(a - b); });
            break;
          case OP_STAR:
            each([&](std::uint32_t a, std::uint32_t b) { return wrap(a * b); });
            break;
          case OP_AND: each([](std::int32_t a, std::int32_t b) { return a & b; }); break;
          case OP_OR: each([](std::int32_t a, std::int32_t b) { return a | b; }); break;
          case OP_XOR: each([](std::int32_t a, std::int32_t b) { return a ^ b; }); break;
          default:
            each([&](std::int32_t a, std::int32_t b) { return IntApply(n.opcode, a, b); });
        }
        break;
      }
      case Node::INT_UNARY: {
        const std::int32_t* x = irow(n.x);
        for (int j = 0; j < count; ++j) iout[j] = IntApply(n.opcode, x[j]);
        break;
      }
      case Node::INT_FROM_FLOAT: {
        const Node& from = nodes[n.x];
        const double* x = row(n.x);
        for (int j = 0; j < count; ++j)
          iout[j] = forth_engine::FloatToInt(from.op == Node::CONSTANT ? from.value : x[j]);
        break;
      }
      case Node::FROM_INT_NODE: {
        const std::int32_t* x = irow(n.x);
        for (int j = 0; j < count; ++j) out[j] = x[j];
        break;
      }
      case Node::LOAD_SINGLE:
        if (n.stride == 8) {
          const std::uint8_t* p = n.at + first * 8;
          Each(out, count, [&](int j) {
            float f;
            std::memcpy(&f, p + 8 * j, 4);
            return static_cast<double>(f);
          });
        } else {
          Each(out, count, [&](int j) {
            float f;
            std::memcpy(&f, n.at + (first + j) * n.stride, 4);
            return static_cast<double>(f);
          });
        }
        break;
      case Node::LOAD_DOUBLE:
        Each(out, count, [&](int j) {
          double f;
          std::memcpy(&f, n.at + (first + j) * n.stride, 8);
          return f;
        });
        break;
      case Node::FROM_INT: {
        const std::uint32_t start = n.a + n.b * static_cast<std::uint32_t>(first);
        Each(out, count, [&](int j) {
          return static_cast<double>(
              static_cast<std::int32_t>(start + n.b * static_cast<std::uint32_t>(j)));
        });
        break;
      }
      case Node::NEGATE: {
        const double* x = row(n.x);
        Each(out, count, [&](int j) { return -x[j]; });
        break;
      }
      case Node::FUNCTION: {
        const double* x = row(n.x);
        if (n.function == OP_FSQRT) Each(out, count, [&](int j) { return std::sqrt(x[j]); });
        else if (n.function == OP_FABS) Each(out, count, [&](int j) { return std::fabs(x[j]); });
        else ApplyVectorFunction(n.function, x, out, count);
        break;
      }
      default: {
        const bool cx = nodes[n.x].op == Node::CONSTANT, cy = nodes[n.y].op == Node::CONSTANT;
        const double* x = row(n.x);
        const double* y = row(n.y);
        const double fx = nodes[n.x].value, fy = nodes[n.y].value;
        if (n.op == Node::DIVIDE && !cy) {
          const int zero = static_cast<int>(std::find(y, y + count, 0.0) - y);
          count = zero;
        }
        auto binary = [&](auto f) {
          if (cx) Each(out, count, [&](int j) { return f(fx, y[j]); });
          else if (cy) Each(out, count, [&](int j) { return f(x[j], fy); });
          else Each(out, count, [&](int j) { return f(x[j], y[j]); });
        };
        switch (n.op) {
          case Node::ADD: binary([](double f, double g) { return f + g; }); break;
          case Node::SUBTRACT: binary([](double f, double g) { return f - g; }); break;
          case Node::MULTIPLY: binary([](double f, double g) { return f * g; }); break;
          case Node::DIVIDE: binary([](double f, double g) { return f / g; }); break;
          case Node::POWER: binary([](double f, double g) { return std::pow(f, g); }); break;
          case Node::MIN: binary([](double f, double g) { return f > g ? g : f; }); break;
          case Node::MAX: binary([](double f, double g) { return f < g ? g : f; }); break;
          default: break;
        }
      }
    }
  }
  if (!w.carried.empty()) count = RunPassByPass(w, count);
  for (const Store& s : w.stores) {
    std::uint8_t* p = s.at + first * s.stride;
    if (s.kind == Store::SINGLE || s.kind == Store::DOUBLE) {
      const Node& n = nodes[s.node];
      const double* x = row(s.node);
      for (int j = 0; j < count; ++j) {
        const double f = n.op == Node::CONSTANT ? n.value : x[j];
        if (s.kind == Store::SINGLE) {
          const float narrow = static_cast<float>(f);
          std::memcpy(p + j * s.stride, &narrow, 4);
        } else {
          std::memcpy(p + j * s.stride, &f, 8);
        }
      }
      continue;
    }
    const std::uint32_t start = s.a + s.b * static_cast<std::uint32_t>(first);
    const std::int32_t* values = s.node >= 0 ? irow(s.node) : nullptr;
    for (int j = 0; j < count; ++j) {
      const std::uint32_t v = values ? static_cast<std::uint32_t>(values[j])
                                     : start + s.b * static_cast<std::uint32_t>(j);
      if (s.kind == Store::CELL) {
        std::memcpy(p + j * s.stride, &v, 4);
      } else if (s.kind == Store::WORD) {
        const std::int16_t w = static_cast<std::int16_t>(v);
        std::memcpy(p + j * s.stride, &w, 2);
      } else {
        p[j * s.stride] = static_cast<std::uint8_t>(v);
      }
    }
  }
  return count;
}

// Built twice, for processors with AVX2 and for any other; the arithmetic is the same IEEE
// double arithmetic either way (no fused multiply-add), so the results are the same bits.
__attribute__((target("avx2"))) int RunBlockAvx2(Work& w, std::int64_t first, int count) {
  return RunBlock(w, first, count);
}

int RunBlockPlain(Work& w, std::int64_t first, int count) { return RunBlock(w, first, count); }

}  // namespace

std::uint32_t ForthVectorLoops::State::Runs(ForthEngine& e, std::uint32_t passes,
                                            std::ptrdiff_t sp) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  rows.resize(std::max<std::size_t>(nodes.size(), 1) * kRow);
  irows.resize(std::max<std::size_t>(nodes.size(), 1) * kRow);
  Work work{nodes, stores, carried, sequential, rows.data(), irows.data()};
  std::uint32_t done = 0;
  while (done < passes) {
    if (e.interrupt.load(std::memory_order_relaxed)) break;
    const int count = static_cast<int>(std::min<std::uint32_t>(kRow, passes - done));
    const int stored = (avx2 ? RunBlockAvx2 : RunBlockPlain)(work, done, count);
    done += static_cast<std::uint32_t>(stored);
    if (stored < count) break;
  }
  // The carried floats as the passes done leave them, in their cells.
  for (const Carried& c : carried) {
    const std::ptrdiff_t high = sp + 1 + static_cast<std::ptrdiff_t>(entered.size() - 1 - c.place);
    if (c.integer) {
      e.dataCells[high] = static_cast<std::int32_t>(c.value);
      e.dataTags[high] = c.tag;
      continue;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(c.value);
    e.dataCells[high] = static_cast<std::int32_t>(bits >> 32);
    e.dataCells[high - 1] = static_cast<std::int32_t>(bits);
    e.dataTags[high] = e.dataTags[high - 1] = FORTH_TAG_FLOAT;
  }
  return done;
}

ForthVectorLoops::ForthVectorLoops() : m_state(std::make_unique<State>()) {}
ForthVectorLoops::~ForthVectorLoops() = default;

ForthVectorLoopRun ForthVectorLoops::Run(ForthEngine& e, const ForthBlock* block,
                                         const std::uint8_t* body, std::ptrdiff_t sp,
                                         std::ptrdiff_t rsp, std::int32_t index,
                                         std::uint8_t indexTag, std::int32_t limit,
                                         std::uint8_t limitTag) {
  ForthVectorLoopRun run;
  const std::uint32_t passes = static_cast<std::uint32_t>(limit) - static_cast<std::uint32_t>(index);
  if (passes < FORTH_VECTOR_LOOP_PASSES) return run;
  State::Refusal& refusal =
      m_state->refusals[(reinterpret_cast<std::uintptr_t>(body) >> 2) % kRefusalSlots];
  if (refusal.body != body || refusal.unmaps != e.memory.Unmaps())
    refusal = State::Refusal{body, e.memory.Unmaps(), 0, false, {}};
  if (refusal.refused) return run;
  const LoopStart start{block, body, sp, rsp, index, indexTag, limit, limitTag, passes};
  const Verdict v = m_state->Read(e, start, run.after, refusal.carriedInts);
  if (v != Verdict::Runs) {
    // A loop declined for its values three times running is not read again.
    refusal.refused = v == Verdict::Refused || ++refusal.declines >= 3;
    return run;
  }
  refusal.declines = 0;
  run.ran = true;
  run.done = m_state->Runs(e, passes, sp);
  m_passes += run.done;
  return run;
}

}  // namespace torven
