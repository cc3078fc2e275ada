// The core loop: every core word's routine, dispatched by computed goto, with the checks on
// every push, pop, access and jump; and the native run of the expression command's loop.
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <mutex>
#include <numbers>

#include "forth/ForthEngineState.h"
#include "forth/ForthPointLoop.h"
#include "forth/VectorMath.h"

namespace torven {

namespace forth_engine {

namespace {

struct PointLoopOutcome {
  bool ran = false;          // false: the plain steps must run the loop
  int done = 0;              // the first point not done
  std::size_t length = 0;    // of the loop's code, through its 2DROP
  std::size_t loopStart = 0;
  std::int64_t stride = 0;
};

// ( addr k n -- ) at ip: the loop over n points of k values at addr, run natively when the
// plain steps would run it without a failure before the end. A point whose division would
// fail, and an interrupt, are left to the plain steps from that point on. Never inlined:
// inside the core loop its frame would cost the loop a register for every step.
__attribute__((noinline)) PointLoopOutcome RunPointLoop(ForthEngine& e, const std::uint8_t* ip,
                                                        std::size_t available, std::ptrdiff_t sp,
                                                        std::ptrdiff_t rsp) {
  PointLoopOutcome outcome;
  ForthPointLoop loop;
  if (!ParseForthPointLoop(ip, available, loop)) return outcome;
  const std::int32_t* top = e.dataCells + sp + 1;
  if (sp > DS0 - 3 || e.dataTags[sp + 3] != FORTH_TAG_ADDRESS) return outcome;
  std::int32_t n = top[0], k = top[1];
  std::uint32_t address = static_cast<std::uint32_t>(top[2]);
  // Points that never overlap (k >= 2), and room for all the plain steps would push.
  int need = std::max(2 * loop.maxDepth, 5);
  if (n < 1 || k < 2 || k > (1 << 20) || sp + 3 - need < -1 || rsp < 4) return outcome;
  std::uint64_t stride = 4u * static_cast<std::uint64_t>(k);
  std::uint64_t span = (n - 1) * stride + (loop.readsY || loop.storeY ? 8 : 4);
  if (span > 0xFFFFFFFFu) return outcome;
  std::uint8_t* base = e.memory.Data(address, static_cast<std::uint32_t>(span));
  if (!base) return outcome;
  auto overlaps = [&](const void* p, std::size_t bytes) {
    auto b = reinterpret_cast<std::uintptr_t>(base), q = reinterpret_cast<std::uintptr_t>(p);
    return b < q + bytes && q < b + span;
  };
  if (overlaps(e.dataCells, sizeof e.dataCells) || overlaps(e.returnCells, sizeof e.returnCells))
    return outcome;
  outcome.ran = true;
  outcome.done = RunForthPointLoop(loop, base, stride, 0, n, e.interrupt, &e.loopProgress,
                                   e.pointsStored ? &e.pointsStored : nullptr);
  e.loopProgress.store(static_cast<double>(outcome.done) / n);
  outcome.length = loop.length;
  outcome.loopStart = loop.loopStart;
  outcome.stride = static_cast<std::int64_t>(stride);
  return outcome;
}

// The slot of a call's site or a return address among the engine's recent jumps.
inline std::size_t JumpSlot(std::uintptr_t key) {
  return static_cast<std::size_t>(key % FORTH_JUMP_SLOTS);
}

// A double in two cells: the cell nearer the top holds its low half.
inline double JoinFloat(std::int32_t low, std::int32_t high) {
  return std::bit_cast<double>(std::uint64_t(std::uint32_t(high)) << 32 | std::uint32_t(low));
}
inline std::int32_t LowHalf(double d) {
  return static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(d));
}

// The float words: what each computes of the float below (f) and the one on top (g).
#define FLOAT_BINARIES(X)   \
  X(FPLUS, f + g)           \
  X(FMINUS, f - g)          \
  X(FSTAR, f * g)           \
  X(FPOW, std::pow(f, g))   \
  X(FMIN, f > g ? g : f)    \
  X(FMAX, f < g ? g : f)
#define FLOAT_UNARIES(X)                              \
  X(FSQRT, std::sqrt(f))                              \
  X(FABS, std::fabs(f))                               \
  X(FNEGATE, -f)                                      \
  X(FSIN, ScalarFunction(OP_FSIN, f))                 \
  X(FCOS, ScalarFunction(OP_FCOS, f))                 \
  X(FTAN, ScalarFunction(OP_FTAN, f))                 \
  X(FASIN, ScalarFunction(OP_FASIN, f))               \
  X(FACOS, ScalarFunction(OP_FACOS, f))               \
  X(FATAN, ScalarFunction(OP_FATAN, f))               \
  X(FEXP, ScalarFunction(OP_FEXP, f))                 \
  X(FLN, ScalarFunction(OP_FLN, f))                   \
  X(FLOG, ScalarFunction(OP_FLOG, f))                 \
  X(DEGRAD, f / 180.0 * std::numbers::pi)             \
  X(RADDEG, f / std::numbers::pi * 180.0)
#define FLOAT_COMPARES(X)   \
  X(FEQ, f == g)            \
  X(FNE, !(f == g))         \
  X(FLT, f < g)             \
  X(FGT, f > g)             \
  X(FLE, f < g || f == g)   \
  X(FGE, f > g || f == g)
// A float literal and the word that takes it (fused runs).
#define FLOAT_LITERAL_BINARIES(X) \
  X(FLIT_PLUS, f + g)             \
  X(FLIT_MINUS, f - g)            \
  X(FLIT_STAR, f * g)             \
  X(FLIT_POW, std::pow(f, g))
// Every word with a routine of its own while the top float is held in a register.
#define FLOAT_STATE_WORDS(X)                                                                     \
  FLOAT_BINARIES(X) FLOAT_UNARIES(X) FLOAT_COMPARES(X) FLOAT_LITERAL_BINARIES(X) X(FSLASH, 0) \
  X(FLIT_SLASH, 0) X(FLOATLIT, 0) X(TWODUP, 0) X(TWODROP, 0) X(TWOSWAP, 0) X(TWOOVER, 0)      \
  X(FTOS, 0)

}  // namespace

int Core(ForthEngine& e, const ForthBlock* block, const std::uint8_t* ip) {
  // The labels' addresses exist only in here: the table is filled on the first call, once,
  // whichever engine or thread comes first, and read only after that.
  static void* table[256];
  // The routines when the top float is held in a register (below): the float words' own, and
  // for every other step one that first writes the float to its cells.
  static void* ftable[256];
  static std::atomic<bool> tableReady{false};
  static std::mutex tableFilling;
  if (!tableReady.load(std::memory_order_acquire)) {
    std::lock_guard lock(tableFilling);
    if (!tableReady.load(std::memory_order_relaxed)) {
      for (void*& entry : table) entry = &&L_UNKNOWN;
      for (void*& entry : ftable) entry = &&L_FS_UNKNOWN;
#define FORTH_DISPATCH_CORE(id, value) table[value] = &&L_##id, ftable[value] = &&L_FS_##id;
#define FORTH_DISPATCH_HOST(id, value) table[value] = &&L_HOST, ftable[value] = &&L_FS_HOST;
#define FORTH_DISPATCH_NONE(id, value)
#define FORTH_OP(name, id, value, operand, where) FORTH_DISPATCH_##where(id, value)
#define FORTH_ALIAS(name, id)
#define FORTH_FUSE(id, value, ...) table[value] = &&L_##id, ftable[value] = &&L_FS_##id;
#include "forth/Opcodes.def"
#undef FORTH_OP
#undef FORTH_ALIAS
#undef FORTH_FUSE
#define FLOAT_STATE_ROUTINE(id, ...) ftable[OP_##id] = &&L_F_##id;
      FLOAT_STATE_WORDS(FLOAT_STATE_ROUTINE)
#undef FLOAT_STATE_ROUTINE
      tableReady.store(true, std::memory_order_release);
    }
  }

  // Wide indexes: no sign extension in every stack access. The engine's arrays are reached
  // through e alone, and the return stack's bottom and the running block's bounds are read
  // where they are needed, so that ip, sp, rsp and the top cell stay in registers.
  std::ptrdiff_t sp = e.sp;
  std::ptrdiff_t rsp = e.rsp;
  // The top cell's value lives here; its place in memory (T(0)) is written only when
  // something may look at the stack's memory (FLUSH), and before the core stops. Every other
  // cell and every tag is always in memory. An empty stack's top is the spare cell past
  // its bottom.
  std::int32_t tos = e.dataCells[sp + 1];
  // After a float word the float on top lives here instead: its two cells are counted in sp
  // and their tags are current, their values are not. The routines of ftable run then; each
  // step that is not a float word's writes the float to its cells (FLOAT_SPILL) and runs as
  // ever, and a float word that would fail does the same, so that every failure is the
  // plain routine's.
  double ftos = 0;
  int code = FORTH_OK;

#define DISPATCH goto* table[*ip]
#define NEXT goto* table[*++ip]
#define FNEXT goto* ftable[*++ip]
#define FAIL(c)   \
  do {            \
    code = (c);   \
    goto L_STOP;  \
  } while (0)
#define NEED(n) \
  if (sp > DS0 - (n)) FAIL(FORTH_DATA_UNDERFLOW)
#define ROOM(n) \
  if (sp < (n) - 1) FAIL(FORTH_DATA_OVERFLOW)
#define RNEED(n) \
  if (rsp > e.rsFloor - (n)) FAIL(FORTH_RETURN_UNDERFLOW)
#define RROOM(n) \
  if (rsp < (n) - 1) FAIL(FORTH_RETURN_OVERFLOW)
// Cell i from the top in memory: current for i >= 1; for the top only after FLUSH.
#define T(i) e.dataCells[sp + 1 + (i)]
#define TG(i) e.dataTags[sp + 1 + (i)]
#define FLUSH (T(0) = tos)
#define RELOAD (tos = T(0))
#define PUSH(v, t)          \
  do {                      \
    std::int32_t pv_ = (v); \
    std::uint8_t pt_ = (t); \
    T(0) = tos;             \
    tos = pv_;              \
    e.dataTags[sp] = pt_;   \
    --sp;                   \
  } while (0)
#define POP(n) \
  do {         \
    sp += (n); \
    RELOAD;    \
  } while (0)
#define TOP_FLOAT() JoinFloat(tos, T(1))
#define CHECK_INTERRUPT \
  if (e.interrupt.load(std::memory_order_relaxed)) FAIL(FORTH_INTERRUPTED)
#define OPERAND32(v) std::memcpy(&(v), ip + 1, 4)
// Continues at the engine address of a code position; most targets lie in the block that
// is running, which needs no search.
#define JUMP_TO(address)                                    \
  do {                                                      \
    std::uint32_t a_ = (address);                           \
    if (a_ - block->base > block->size) {                   \
      const std::uint8_t* to_ = e.memory.CodeAt(a_, block); \
      if (!to_) FAIL(FORTH_JUMP_OUT_OF_CODE);               \
      ip = to_;                                             \
    } else {                                                \
      ip = block->data + (a_ - block->base);                \
    }                                                       \
  } while (0)
// Continues at this opcode's position plus a relative offset within the block.
#define BRANCH_BY(offset)                                                                      \
  do {                                                                                         \
    std::int64_t to_ = (ip - block->data) + static_cast<std::int64_t>(offset);                 \
    if (to_ < 0 || to_ > static_cast<std::int64_t>(block->size)) FAIL(FORTH_JUMP_OUT_OF_CODE); \
    if ((offset) <= 0) CHECK_INTERRUPT;                                                        \
    ip = block->data + to_;                                                                    \
  } while (0)
// Two integers to one; retag gives it a tag, or leaves the deeper operand's.
#define INT_PAIR(expr, retag)       \
  {                                 \
    NEED(2);                        \
    std::int32_t b = tos, a = T(1); \
    ++sp;                           \
    tos = (expr);                   \
    retag;                          \
    NEXT;                           \
  }
#define INT_BINARY(expr) INT_PAIR(expr, (void)0)
#define BITWISE(expr) INT_PAIR(expr, TG(0) = FORTH_TAG_INT)
#define INT_UNARY(expr)   \
  {                       \
    NEED(1);              \
    std::int32_t a = tos; \
    tos = (expr);         \
    NEXT;                 \
  }
#define COMPARE(expr) BITWISE((expr) ? -1 : 0)
#define COMPARE0(expr)     \
  {                        \
    NEED(1);               \
    std::int32_t a = tos;  \
    tos = (expr) ? -1 : 0; \
    TG(0) = FORTH_TAG_INT; \
    NEXT;                  \
  }
// The float on top (g) and the one below it (f), both removed; then the result pushed. The
// cells of a float are written one at a time, so they are read one at a time and joined.
// The float on top (g) and the one below it (f), both removed; then the result pushed. The
// cells of a float are written one at a time, so they are read one at a time and joined.
#define FLOAT_PAIR(cells, result)             \
  {                                           \
    NEED(4);                                  \
    double g = TOP_FLOAT();                   \
    double f = JoinFloat(T(2), T(3));         \
    sp += (cells);                            \
    result;                                   \
    NEXT;                                     \
  }
// A float result on top: held in ftos from here on.
#define ENTER_FLOAT(value)                   \
  do {                                       \
    ftos = (value);                          \
    TG(0) = TG(1) = FORTH_TAG_FLOAT;         \
    FNEXT;                                   \
  } while (0)
#define FLOAT_BINARY(expr)                    \
  {                                           \
    NEED(4);                                  \
    double g = TOP_FLOAT();                   \
    double f = JoinFloat(T(2), T(3));         \
    sp += 2;                                  \
    ENTER_FLOAT(expr);                        \
  }
#define FLOAT_COMPARE(expr) FLOAT_PAIR(3, (tos = (expr) ? -1 : 0, TG(0) = FORTH_TAG_INT))
#define FLOAT_UNARY(expr)   \
  {                         \
    NEED(2);                \
    double f = TOP_FLOAT(); \
    ENTER_FLOAT(expr);      \
  }
// The float held in ftos written to its two cells (one store, read back whole by the next
// float word), its low half the top cell again.
#define FLOAT_SPILL                   \
  do {                                \
    std::memcpy(&T(0), &ftos, 8);     \
    tos = LowHalf(ftos);              \
  } while (0)
// The float at cells 2 and 3 (below the one held in ftos). Its cells may have been written
// one at a time (a push writes the top cell alone): read one at a time and joined, each
// load takes its value from the store that wrote it.
#define SECOND_FLOAT(name) const double name = JoinFloat(T(2), T(3))
// An address operand that a memory word removes before checking it. The stack's memory is
// made current first: the address may name a stack cell.
#define POP_ADDRESS(name, length)                           \
  std::uint8_t* name;                                       \
  {                                                         \
    FLUSH;                                                  \
    std::uint8_t t_ = TG(0);                                \
    std::uint32_t a_ = static_cast<std::uint32_t>(tos);     \
    POP(1);                                                 \
    if (t_ != FORTH_TAG_ADDRESS) FAIL(FORTH_ADDRESS_FAULT); \
    name = e.memory.Data(a_, (length));                     \
    if (!name) FAIL(FORTH_ADDRESS_FAULT);                   \
  }
// An address operand checked in place: nothing is removed when it fails.
#define PEEK_ADDRESS(name, length)                                               \
  FLUSH;                                                                         \
  if (TG(0) != FORTH_TAG_ADDRESS) FAIL(FORTH_ADDRESS_FAULT);                     \
  std::uint8_t* name = e.memory.Data(static_cast<std::uint32_t>(tos), (length)); \
  if (!name) FAIL(FORTH_ADDRESS_FAULT);
// An address operand that a fetch replaces by what it reads; a failure removes it, as
// removing it before checking it does.
#define TOP_ADDRESS(name, length)                                                     \
  FLUSH;                                                                              \
  std::uint8_t* name = TG(0) == FORTH_TAG_ADDRESS                                     \
                           ? e.memory.Data(static_cast<std::uint32_t>(tos), (length)) \
                           : nullptr;                                                 \
  if (!name) {                                                                        \
    POP(1);                                                                           \
    FAIL(FORTH_ADDRESS_FAULT);                                                        \
  }

  DISPATCH;

// @ and A@: the cell at the address, which it replaces, with the tag the word gives it.
#define FETCH_CELL(tag)      \
  {                          \
    NEED(1);                 \
    TOP_ADDRESS(p, 4);       \
    std::memcpy(&tos, p, 4); \
    TG(0) = (tag);           \
    NEXT;                    \
  }
L_FETCH : FETCH_CELL(FORTH_TAG_INT)
L_AFETCH : FETCH_CELL(FORTH_TAG_ADDRESS)
// A store may reach the cell that becomes the top: POP reads it back.
L_STORE : {
  NEED(2);
  POP_ADDRESS(p, 4);
  std::memcpy(p, &tos, 4);
  POP(1);
  NEXT;
}
L_CFETCH : {
  NEED(1);
  PEEK_ADDRESS(p, 1);
  tos = *p;
  TG(0) = FORTH_TAG_INT;
  NEXT;
}
L_CSTORE : {
  NEED(2);
  POP_ADDRESS(p, 1);
  *p = static_cast<std::uint8_t>(tos);
  POP(1);
  NEXT;
}
L_WFETCH : {
  NEED(1);
  PEEK_ADDRESS(p, 2);
  std::int16_t w;
  std::memcpy(&w, p, 2);
  tos = w;
  TG(0) = FORTH_TAG_INT;
  NEXT;
}
L_WSTORE : {
  NEED(2);
  POP_ADDRESS(p, 2);
  std::int16_t w = static_cast<std::int16_t>(tos);
  std::memcpy(p, &w, 2);
  POP(1);
  NEXT;
}
// F@ and SF@: the float of that type at the address, widened: the address's cell becomes the
// float's high half and a cell above it its low half.
#define FETCH_FLOAT(type)                  \
  {                                        \
    NEED(1);                               \
    ROOM(1);                               \
    TOP_ADDRESS(p, sizeof(type));   \
    type value;                            \
    std::memcpy(&value, p, sizeof(type));  \
    --sp;                                  \
    ENTER_FLOAT(value);                    \
  }
// F! and SF!: the float below the address, its halves joined in registers (a load of 8 bytes
// from two cells each written alone would wait for both stores to retire).
#define STORE_FLOAT(type)                                         \
  {                                                               \
    NEED(3);                                                      \
    TOP_ADDRESS(p, sizeof(type));                          \
    const type f = static_cast<type>(JoinFloat(T(1), T(2)));      \
    std::memcpy(p, &f, sizeof(type));                             \
    sp += 3;                                                      \
    RELOAD;                                                       \
    NEXT;                                                         \
  }
L_FFETCH : FETCH_FLOAT(double)
L_FSTORE : STORE_FLOAT(double)
L_SFFETCH : FETCH_FLOAT(float)
L_SFSTORE : STORE_FLOAT(float)
L_PLUSSTORE : {
  NEED(2);
  PEEK_ADDRESS(p, 4);
  std::int32_t v;
  std::memcpy(&v, p, 4);
  v = Wrap(std::int64_t(v) + T(1));
  std::memcpy(p, &v, 4);
  POP(2);
  NEXT;
}
L_COUNT : {
  NEED(1);
  ROOM(1);
  PEEK_ADDRESS(p, 1);
  std::int32_t n = *p;
  tos = Wrap(std::int64_t(tos) + 1);
  PUSH(n, FORTH_TAG_INT);
  NEXT;
}
L_SPFETCH : {
  ROOM(1);
  PUSH(static_cast<std::int32_t>(e.dataBase + 4u * (sp + 1)), FORTH_TAG_ADDRESS);
  NEXT;
}
L_RPFETCH : {
  ROOM(1);
  PUSH(static_cast<std::int32_t>(e.returnBase + 4u * (rsp + 1)), FORTH_TAG_ADDRESS);
  NEXT;
}
L_TOR : {
  NEED(1);
  RROOM(1);
  e.returnCells[rsp] = tos;
  e.returnTags[rsp] = TG(0);
  --rsp;
  POP(1);
  NEXT;
}
L_RFROM : {
  RNEED(1);
  ROOM(1);
  ++rsp;
  PUSH(e.returnCells[rsp], e.returnTags[rsp]);
  NEXT;
}
L_RFETCH : {
  RNEED(1);
  ROOM(1);
  PUSH(e.returnCells[rsp + 1], e.returnTags[rsp + 1]);
  NEXT;
}
L_QDUP : {
  NEED(1);
  if (tos != 0) {
    ROOM(1);
    PUSH(tos, TG(0));
  }
  NEXT;
}
L_DUP : {
  NEED(1);
  ROOM(1);
  PUSH(tos, TG(0));
  NEXT;
}
L_DROP : {
  NEED(1);
  POP(1);
  NEXT;
}
L_SWAP : {
  NEED(2);
  std::swap(tos, T(1));
  std::swap(TG(0), TG(1));
  NEXT;
}
L_OVER : {
  NEED(2);
  ROOM(1);
  PUSH(T(1), TG(1));
  NEXT;
}
L_ROT : {
  NEED(3);
  std::int32_t c = T(2);
  std::uint8_t t = TG(2);
  T(2) = T(1), TG(2) = TG(1);
  T(1) = tos, TG(1) = TG(0);
  tos = c, TG(0) = t;
  NEXT;
}
L_MROT : {
  NEED(3);
  std::int32_t c = tos;
  std::uint8_t t = TG(0);
  tos = T(1), TG(0) = TG(1);
  T(1) = T(2), TG(1) = TG(2);
  T(2) = c, TG(2) = t;
  NEXT;
}
L_NIP : {
  NEED(2);
  TG(1) = TG(0);
  ++sp;
  NEXT;
}
L_TUCK : {
  NEED(2);
  ROOM(1);
  PUSH(tos, TG(0));
  std::swap(T(1), T(2));
  std::swap(TG(1), TG(2));
  NEXT;
}
L_PICK : {
  NEED(1);
  std::int32_t u = tos;
  if (u < 0 || u > DS0 - sp - 2) FAIL(FORTH_DATA_UNDERFLOW);
  tos = T(u + 1), TG(0) = TG(u + 1);
  NEXT;
}
L_ROLL : {
  NEED(1);
  std::int32_t u = tos;
  if (u < 0 || u > DS0 - sp - 2) FAIL(FORTH_DATA_UNDERFLOW);
  ++sp;  // every cell below the old top is current in memory
  std::int32_t c = T(u);
  std::uint8_t t = TG(u);
  for (std::int32_t i = u; i > 0; --i) T(i) = T(i - 1), TG(i) = TG(i - 1);
  tos = c, TG(0) = t;
  NEXT;
}
L_TWODUP : {
  NEED(2);
  ROOM(2);
  std::int32_t a = T(1), b = tos;
  std::uint8_t ta = TG(1), tb = TG(0);
  PUSH(a, ta);
  PUSH(b, tb);
  NEXT;
}
L_TWODROP : {
  NEED(2);
  POP(2);
  NEXT;
}
L_TWOSWAP : {
  NEED(4);
  std::swap(tos, T(2)), std::swap(TG(0), TG(2));
  std::swap(T(1), T(3)), std::swap(TG(1), TG(3));
  NEXT;
}
L_TWOOVER : {
  NEED(4);
  ROOM(2);
  std::int32_t a = T(3), b = T(2);
  std::uint8_t ta = TG(3), tb = TG(2);
  PUSH(a, ta);
  PUSH(b, tb);
  NEXT;
}
L_TWOROT : {
  NEED(6);
  FLUSH;
  std::int32_t c5 = T(5), c4 = T(4);
  std::uint8_t t5 = TG(5), t4 = TG(4);
  for (int i = 5; i >= 2; --i) T(i) = T(i - 2), TG(i) = TG(i - 2);
  T(1) = c5, TG(1) = t5;
  tos = c4, TG(0) = t4;
  NEXT;
}
L_DEPTH : {
  ROOM(1);
  PUSH(static_cast<std::int32_t>(DS0 - sp), FORTH_TAG_INT);
  NEXT;
}
L_ONEPLUS : INT_UNARY(Wrap(std::int64_t(a) + 1))
L_ONEMINUS : INT_UNARY(Wrap(std::int64_t(a) - 1))
L_TWOPLUS : INT_UNARY(Wrap(std::int64_t(a) + 2))
L_TWOMINUS : INT_UNARY(Wrap(std::int64_t(a) - 2))
L_TWOSTAR : INT_UNARY(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << 1))
L_TWOSLASH : INT_UNARY(a >> 1)
L_ABS : INT_UNARY(a < 0 ? Wrap(-std::int64_t(a)) : a)
L_NEGATE : INT_UNARY(Wrap(-std::int64_t(a)))
L_NOT : INT_UNARY(~a)
L_PLUS : INT_BINARY(Wrap(std::int64_t(a) + b))
L_MINUS : INT_BINARY(Wrap(std::int64_t(a) - b))
L_STAR : INT_BINARY(Wrap(std::int64_t(a) * b))
L_MIN : INT_BINARY(a < b ? a : b)
L_MAX : INT_BINARY(a > b ? a : b)
L_AND : BITWISE(a & b)
L_OR : BITWISE(a | b)
L_XOR : BITWISE(a ^ b)
L_SLASH : {
  NEED(2);
  std::int32_t b = tos;
  POP(1);
  if (b == 0) FAIL(FORTH_DIVISION_BY_ZERO);
  tos = (tos == INT_MIN && b == -1) ? INT_MIN : tos / b;
  NEXT;
}
L_MOD : {
  NEED(2);
  std::int32_t b = tos;
  POP(1);
  if (b == 0) FAIL(FORTH_DIVISION_BY_ZERO);
  tos = b == -1 ? 0 : tos % b;
  NEXT;
}
L_SLASHMOD : {
  NEED(2);
  std::int32_t b = tos;
  if (b == 0) {
    POP(1);
    FAIL(FORTH_DIVISION_BY_ZERO);
  }
  std::int32_t a = T(1);
  T(1) = b == -1 ? 0 : a % b;
  tos = (a == INT_MIN && b == -1) ? INT_MIN : a / b;
  TG(0) = TG(1);
  NEXT;
}
L_EQ : COMPARE(a == b)
L_NE : COMPARE(a != b)
L_LT : COMPARE(a < b)
L_GT : COMPARE(a > b)
L_LE : COMPARE(a <= b)
L_GE : COMPARE(a >= b)
L_ZLT : COMPARE0(a < 0)
L_ZEQ : COMPARE0(a == 0)
L_ZGT : COMPARE0(a > 0)
L_FALSE : {
  ROOM(1);
  PUSH(0, FORTH_TAG_INT);
  NEXT;
}
L_TRUE : {
  ROOM(1);
  PUSH(-1, FORTH_TAG_INT);
  NEXT;
}
#define FLOAT_BINARY_ROUTINE(id, expr) L_##id : FLOAT_BINARY(expr)
#define FLOAT_UNARY_ROUTINE(id, expr) L_##id : FLOAT_UNARY(expr)
  FLOAT_BINARIES(FLOAT_BINARY_ROUTINE)
  FLOAT_UNARIES(FLOAT_UNARY_ROUTINE)
L_FSLASH : {
  NEED(4);
  if (TOP_FLOAT() == 0.0) FAIL(FORTH_DIVISION_BY_ZERO);
  FLOAT_BINARY(f / g)
}
#define FLOAT_COMPARE_ROUTINE(id, expr) L_##id : FLOAT_COMPARE(expr)
  FLOAT_COMPARES(FLOAT_COMPARE_ROUTINE)
L_STOF : {  // the integer's cell becomes the float's high half
  NEED(1);
  ROOM(1);
  double d = tos;
  --sp;
  ENTER_FLOAT(d);
}
L_FTOS : {
  NEED(2);
  double d = TOP_FLOAT();
  ++sp;
  tos = FloatToInt(d);
  TG(0) = FORTH_TAG_INT;
  NEXT;
}
L_INTLIT : {
  ROOM(1);
  std::int32_t v;
  OPERAND32(v);
  PUSH(v, FORTH_TAG_INT);
  ip += 4;
  NEXT;
}
L_ADDRLIT : {
  ROOM(1);
  std::int32_t v;
  OPERAND32(v);
  PUSH(v, FORTH_TAG_ADDRESS);
  ip += 4;
  NEXT;
}
L_FLOATLIT : {
  ROOM(2);
  double d;
  std::memcpy(&d, ip + 1, 8);
  FLUSH;
  sp -= 2;
  ip += 8;
  ENTER_FLOAT(d);
}
L_CALL : {
  RROOM(1);
  CHECK_INTERRUPT;
  ForthJump& jump = e.calls[JumpSlot(reinterpret_cast<std::uintptr_t>(ip))];
  if (jump.key == reinterpret_cast<std::uintptr_t>(ip)) [[likely]] {
    e.returnCells[rsp] =
        static_cast<std::int32_t>(block->base + static_cast<std::uint32_t>(ip + 4 - block->data));
    e.returnTags[rsp] = FORTH_TAG_ADDRESS;
    --rsp;
    ip = jump.ip;
    block = jump.block;
    goto* jump.routine;
  }
  const std::uint8_t* site = ip;
  const std::uint32_t ret = block->base + static_cast<std::uint32_t>(ip + 4 - block->data);
  std::uint32_t target;
  OPERAND32(target);
  JUMP_TO(target);
  jump = ForthJump{reinterpret_cast<std::uintptr_t>(site), ip, block, table[*ip]};
  e.returnCells[rsp] = static_cast<std::int32_t>(ret);
  e.returnTags[rsp] = FORTH_TAG_ADDRESS;
  --rsp;
  DISPATCH;
}
L_EXIT : {
  if (rsp == e.rsFloor) {
    code = FORTH_OK;
    goto L_STOP;
  }
  // A return can go back to any address a script put on the return stack: a loop too.
  CHECK_INTERRUPT;
  ++rsp;
  if (e.returnTags[rsp] != FORTH_TAG_ADDRESS) FAIL(FORTH_BAD_RETURN);
  const std::uint32_t to = static_cast<std::uint32_t>(e.returnCells[rsp]);
  ForthJump& jump = e.returns[JumpSlot(to)];
  if (jump.key == to) [[likely]] {
    ip = jump.ip;
    block = jump.block;
    goto* jump.routine;
  }
  JUMP_TO(to);
  ++ip;  // the step after the return address
  jump = ForthJump{to, ip, block, table[*ip]};
  DISPATCH;
}
L_DOSTART : {
  RROOM(1);
  e.returnCells[rsp] = static_cast<std::int32_t>(block->base + (ip + 1 - block->data));
  e.returnTags[rsp] = FORTH_TAG_ADDRESS;
  --rsp;
  NEXT;
}
L_LOOP : {
  RNEED(3);
  if (e.returnTags[rsp + 1] != FORTH_TAG_ADDRESS) FAIL(FORTH_BAD_RETURN);
  std::int32_t index = Wrap(std::int64_t(e.returnCells[rsp + 3]) + 1);
  if (index == e.returnCells[rsp + 2]) {
    rsp += 3;
    NEXT;
  }
  CHECK_INTERRUPT;
  e.returnCells[rsp + 3] = index;
  JUMP_TO(static_cast<std::uint32_t>(e.returnCells[rsp + 1]));
  DISPATCH;
}
L_LEAVE : {
  RNEED(3);
  if (e.returnTags[rsp + 1] != FORTH_TAG_ADDRESS) FAIL(FORTH_BAD_RETURN);
  e.returnCells[rsp + 3] = Wrap(std::int64_t(e.returnCells[rsp + 2]) - 1);
  NEXT;
}
L_I : {
  RNEED(3);
  ROOM(1);
  PUSH(e.returnCells[rsp + 3], e.returnTags[rsp + 3]);
  NEXT;
}
L_J : {
  RNEED(6);
  ROOM(1);
  PUSH(e.returnCells[rsp + 6], e.returnTags[rsp + 6]);
  NEXT;
}
L_BRANCH0 : {
  NEED(1);
  std::int32_t x = tos;
  POP(1);
  if (x != 0) {
    ip += 4;
    NEXT;
  }
  std::int32_t offset;
  OPERAND32(offset);
  BRANCH_BY(offset);
  DISPATCH;
}
L_BRANCH : {
  std::int32_t offset;
  OPERAND32(offset);
  BRANCH_BY(offset);
  DISPATCH;
}
// Fused runs (see Opcodes.def): each checks what the whole run needs, then does it in one
// step; when anything is missing, the run's first step runs alone and the rest follow
// step by step, so that every failure is the one the plain steps would give.
#define LIT_BINARY(expr, tag)                  \
  {                                            \
    if (sp < 0 || sp > DS0 - 1) goto L_INTLIT; \
    std::int32_t b;                            \
    OPERAND32(b);                              \
    std::int32_t a = tos;                      \
    tos = (expr);                              \
    tag;                                       \
    ip += 5;                                   \
    NEXT;                                      \
  }
#define KEEP_TAG (void)0
#define INT_TAG TG(0) = FORTH_TAG_INT
L_LIT_PLUS : LIT_BINARY(Wrap(std::int64_t(a) + b), KEEP_TAG)
#if TORVEN_FORTH_PLANTED_FAULT
// A deliberately wrong fused row (a test build only): "7 -" takes one too few, which the
// comparison of fused and plain runs must find.
L_LIT_MINUS : LIT_BINARY(Wrap(std::int64_t(a) - b + (b == 7)), KEEP_TAG)
#else
L_LIT_MINUS : LIT_BINARY(Wrap(std::int64_t(a) - b), KEEP_TAG)
#endif
L_LIT_STAR : LIT_BINARY(Wrap(std::int64_t(a) * b), KEEP_TAG)
L_LIT_AND : LIT_BINARY(a & b, INT_TAG)
L_LIT_OR : LIT_BINARY(a | b, INT_TAG)
L_LIT_XOR : LIT_BINARY(a ^ b, INT_TAG)
L_LIT_EQ : LIT_BINARY(a == b ? -1 : 0, INT_TAG)
L_LIT_NE : LIT_BINARY(a != b ? -1 : 0, INT_TAG)
L_LIT_LT : LIT_BINARY(a < b ? -1 : 0, INT_TAG)
L_LIT_GT : LIT_BINARY(a > b ? -1 : 0, INT_TAG)
L_LIT_LE : LIT_BINARY(a <= b ? -1 : 0, INT_TAG)
L_LIT_GE : LIT_BINARY(a >= b ? -1 : 0, INT_TAG)
L_LIT_SLASH : {
  std::int32_t b;
  OPERAND32(b);
  if (sp < 0 || sp > DS0 - 1 || b == 0) goto L_INTLIT;
  tos = (tos == INT_MIN && b == -1) ? INT_MIN : tos / b;
  ip += 5;
  NEXT;
}
L_LIT_MOD : {
  std::int32_t b;
  OPERAND32(b);
  if (sp < 0 || sp > DS0 - 1 || b == 0) goto L_INTLIT;
  tos = b == -1 ? 0 : tos % b;
  ip += 5;
  NEXT;
}
// A literal address may name a stack cell: the stack's memory is made current before it
// is read or written, and the top read back after a store.
#define LITERAL_ADDRESS(p, bytes) \
  std::uint32_t a;                \
  OPERAND32(a);                   \
  FLUSH;                          \
  std::uint8_t* p = e.memory.Data(a, (bytes))
L_LIT_FETCH : {
  LITERAL_ADDRESS(p, 4);
  if (sp < 0 || !p) goto L_ADDRLIT;
  std::int32_t v;
  std::memcpy(&v, p, 4);
  PUSH(v, FORTH_TAG_INT);
  ip += 5;
  NEXT;
}
L_LIT_STORE : {
  LITERAL_ADDRESS(p, 4);
  if (sp < 0 || sp > DS0 - 1 || !p) goto L_ADDRLIT;
  std::memcpy(p, &tos, 4);
  POP(1);
  ip += 5;
  NEXT;
}
L_LIT_CFETCH : {
  LITERAL_ADDRESS(p, 1);
  if (sp < 0 || !p) goto L_ADDRLIT;
  PUSH(*p, FORTH_TAG_INT);
  ip += 5;
  NEXT;
}
L_LIT_CSTORE : {
  LITERAL_ADDRESS(p, 1);
  if (sp < 0 || sp > DS0 - 1 || !p) goto L_ADDRLIT;
  *p = static_cast<std::uint8_t>(tos);
  POP(1);
  ip += 5;
  NEXT;
}
L_LIT_PLUSSTORE : {
  LITERAL_ADDRESS(p, 4);
  if (sp < 0 || sp > DS0 - 1 || !p) goto L_ADDRLIT;
  std::int32_t v;
  std::memcpy(&v, p, 4);
  v = Wrap(std::int64_t(v) + tos);
  std::memcpy(p, &v, 4);
  POP(1);
  ip += 5;
  NEXT;
}
// A test and the BRANCH0 that takes its flag (IF, WHILE, UNTIL), the BRANCH0 `at` bytes into
// the run; a stop or a failed jump leaves ip on it, as the plain steps would.
#define BRANCH_UNLESS(flag, at, length) \
  {                                     \
    if (flag) {                         \
      ip += (length)-1;                 \
      NEXT;                             \
    }                                   \
    ip += (at);                         \
    std::int32_t offset_;               \
    OPERAND32(offset_);                 \
    BRANCH_BY(offset_);                 \
    DISPATCH;                           \
  }
// DUP n <test> BRANCH0: the stack is as it was whichever way the branch goes.
#define DUP_LIT_TEST(flag)                  \
  {                                         \
    if (sp < 1 || sp > DS0 - 1) goto L_DUP; \
    std::int32_t b;                         \
    std::memcpy(&b, ip + 2, 4);             \
    const std::int32_t a = tos;             \
    BRANCH_UNLESS(flag, 7, 12)              \
  }
L_DUP_LIT_EQ_BRANCH0:
  DUP_LIT_TEST(a == b)
L_DUP_LIT_NE_BRANCH0:
  DUP_LIT_TEST(a != b)
L_DUP_LIT_LT_BRANCH0:
  DUP_LIT_TEST(a < b)
L_DUP_LIT_GT_BRANCH0:
  DUP_LIT_TEST(a > b)
L_DUP_LIT_LE_BRANCH0:
  DUP_LIT_TEST(a <= b)
L_DUP_LIT_GE_BRANCH0:
  DUP_LIT_TEST(a >= b)
// n <test> BRANCH0: the tested cell is removed.
#define LIT_TEST(flag)                         \
  {                                            \
    if (sp < 0 || sp > DS0 - 1) goto L_INTLIT; \
    std::int32_t b;                            \
    OPERAND32(b);                              \
    const std::int32_t a = tos;                \
    POP(1);                                    \
    BRANCH_UNLESS(flag, 6, 11)                 \
  }
L_LIT_EQ_BRANCH0:
  LIT_TEST(a == b)
L_LIT_NE_BRANCH0:
  LIT_TEST(a != b)
L_LIT_LT_BRANCH0:
  LIT_TEST(a < b)
L_LIT_GT_BRANCH0:
  LIT_TEST(a > b)
L_LIT_LE_BRANCH0:
  LIT_TEST(a <= b)
L_LIT_GE_BRANCH0:
  LIT_TEST(a >= b)
L_LIT_BRANCH0 : {  // a constant flag: 0 UNTIL, or 0 before a THEN that UNTIL follows
  if (sp < 0) goto L_INTLIT;
  std::int32_t b;
  OPERAND32(b);
  BRANCH_UNLESS(b != 0, 5, 10)
}
// DO: the first index and the limit to the return stack, then DOSTART (ip is on it) pushes
// the loop's first instruction.
#define DO_START(index, indexTag, limit, limitTag)                        \
  {                                                                       \
    e.returnCells[rsp] = (index), e.returnTags[rsp] = (indexTag);         \
    e.returnCells[rsp - 1] = (limit), e.returnTags[rsp - 1] = (limitTag); \
    rsp -= 2;                                                             \
    goto L_DOSTART;                                                       \
  }
// A loop of many passes may run as vectors (ForthVectorLoop.h): all of its passes, after
// which the step after its LOOP comes next, or its first ones, after which the plain steps
// take the rest.
#define VECTOR_LOOP(index, indexTag, limit, limitTag)                                        \
  if (static_cast<std::uint32_t>(limit) - static_cast<std::uint32_t>(index) >=                \
      FORTH_VECTOR_LOOP_PASSES) {                                                            \
    const ForthVectorLoopRun run_ =                                                          \
        e.vectorLoops.Run(e, block, ip + 1, sp, rsp, index, indexTag, limit, limitTag);      \
    if (run_.ran) {                                                                          \
      RELOAD; /* values on the stack that the passes replaced */                             \
      if (run_.done == static_cast<std::uint32_t>(limit) - static_cast<std::uint32_t>(index)) { \
        ip = run_.after;                                                                     \
        DISPATCH;                                                                            \
      }                                                                                      \
      index = static_cast<std::int32_t>(static_cast<std::uint32_t>(index) + run_.done);     \
    }                                                                                        \
  }
L_DO : {  // ( limit index -- )
  if (sp > DS0 - 2 || rsp < 2) goto L_TOR;
  std::int32_t index = tos;
  const std::int32_t limit = T(1);
  const std::uint8_t indexTag = TG(0), limitTag = TG(1);
  POP(2);
  ip += 2;
  VECTOR_LOOP(index, indexTag, limit, limitTag)
  DO_START(index, indexTag, limit, limitTag)
}
L_LIT_DO : {  // ( limit -- ), the first index a literal
  if (sp < 0 || sp > DS0 - 1 || rsp < 2) goto L_INTLIT;
  std::int32_t index;
  OPERAND32(index);
  const std::int32_t limit = tos;
  const std::uint8_t limitTag = TG(0);
  POP(1);
  ip += 7;
  VECTOR_LOOP(index, FORTH_TAG_INT, limit, limitTag)
  DO_START(index, FORTH_TAG_INT, limit, limitTag)
}
L_LIT_PICK : {
  std::int32_t u;
  OPERAND32(u);
  if (sp < 0 || u < 0 || u > DS0 - sp - 1) goto L_INTLIT;
  const std::int32_t v = u == 0 ? tos : T(u);
  const std::uint8_t t = TG(u);
  PUSH(v, t);
  ip += 5;
  NEXT;
}
L_TOR_TOR : {
  if (sp > DS0 - 2 || rsp < 1) goto L_TOR;
  e.returnCells[rsp] = tos, e.returnTags[rsp] = TG(0);
  e.returnCells[rsp - 1] = T(1), e.returnTags[rsp - 1] = TG(1);
  rsp -= 2;
  POP(2);
  ++ip;
  NEXT;
}
#define FLIT_BINARY(expr)                        \
  {                                              \
    if (sp < 1 || sp > DS0 - 2) goto L_FLOATLIT; \
    double g;                                    \
    std::memcpy(&g, ip + 1, 8);                  \
    double f = TOP_FLOAT();                      \
    ip += 9;                                     \
    ENTER_FLOAT(expr);                           \
  }
#define FLIT_ROUTINE(id, expr) L_##id : FLIT_BINARY(expr)
  FLOAT_LITERAL_BINARIES(FLIT_ROUTINE)
L_FLIT_SLASH : {
  double g;
  std::memcpy(&g, ip + 1, 8);
  if (g == 0.0) goto L_FLOATLIT;
  FLIT_BINARY(f / g)
}
L_POINT_LOOP : {
  FLUSH;  // the loop reads its operands from the stack's memory
  PointLoopOutcome loop = RunPointLoop(e, ip, block->size - (ip - block->data), sp, rsp);
  if (!loop.ran) goto L_SWAP;
  std::int32_t n = tos;
  std::uint8_t strideTag = TG(1), limitTag = TG(0);
  std::uint32_t address = static_cast<std::uint32_t>(T(2));
  POP(3);
  if (loop.done == n) {
    ip += loop.length;
    DISPATCH;
  }
  // The plain steps take over at point `done`, in the state the loop would have reached.
  e.returnCells[rsp] = loop.done, e.returnTags[rsp] = FORTH_TAG_INT, --rsp;
  e.returnCells[rsp] = n, e.returnTags[rsp] = limitTag, --rsp;
  e.returnCells[rsp] = static_cast<std::int32_t>(block->base + (ip - block->data) + loop.loopStart);
  e.returnTags[rsp] = FORTH_TAG_ADDRESS, --rsp;
  PUSH(Wrap(address + static_cast<std::int64_t>(loop.done) * loop.stride), FORTH_TAG_ADDRESS);
  PUSH(static_cast<std::int32_t>(loop.stride), strideTag);
  ip += loop.loopStart;
  DISPATCH;
}

// The routines while the top float is held in ftos. Each checks what it needs first; when
// anything is missing it writes the float to its cells and runs the plain routine, which
// fails as ever.
// A division by zero is one more thing missing (the plain routine fails).
#define F_BINARY_UNLESS(id, missing, expr)           \
  L_F_##id : {                                       \
    if (sp > DS0 - 4 || (missing)) goto L_FS_##id;   \
    const double g = ftos;                           \
    SECOND_FLOAT(f);                                 \
    sp += 2;                                         \
    ENTER_FLOAT(expr);                               \
  }
#define F_BINARY(id, expr) F_BINARY_UNLESS(id, false, expr)
#define F_UNARY(id, expr)  \
  L_F_##id : {             \
    const double f = ftos; \
    ENTER_FLOAT(expr);     \
  }
#define F_COMPARE(id, expr)           \
  L_F_##id : {                        \
    if (sp > DS0 - 4) goto L_FS_##id; \
    const double g = ftos;            \
    SECOND_FLOAT(f);                  \
    sp += 3;                          \
    tos = (expr) ? -1 : 0;            \
    TG(0) = FORTH_TAG_INT;            \
    NEXT;                             \
  }
#define F_LITERAL_UNLESS(id, missing, expr) \
  L_F_##id : {                              \
    double g;                               \
    std::memcpy(&g, ip + 1, 8);             \
    if (missing) goto L_FS_##id;            \
    const double f = ftos;                  \
    ip += 9;                                \
    ENTER_FLOAT(expr);                      \
  }
#define F_LITERAL(id, expr) F_LITERAL_UNLESS(id, false, expr)
  FLOAT_BINARIES(F_BINARY)
  FLOAT_UNARIES(F_UNARY)
  FLOAT_COMPARES(F_COMPARE)
  FLOAT_LITERAL_BINARIES(F_LITERAL)
  F_BINARY_UNLESS(FSLASH, ftos == 0.0, f / g)
  F_LITERAL_UNLESS(FLIT_SLASH, g == 0.0, f / g)
L_F_FLOATLIT : {
  if (sp < 1) goto L_FS_FLOATLIT;
  std::memcpy(&T(0), &ftos, 8);
  sp -= 2;
  std::memcpy(&ftos, ip + 1, 8);
  TG(0) = TG(1) = FORTH_TAG_FLOAT;
  ip += 8;
  FNEXT;
}
L_F_TWODUP : {  // FDUP
  if (sp < 1) goto L_FS_TWODUP;
  std::memcpy(&T(0), &ftos, 8);
  sp -= 2;
  TG(0) = TG(2), TG(1) = TG(3);
  FNEXT;
}
L_F_TWODROP : {  // FDROP
  sp += 2;
  RELOAD;
  NEXT;
}
L_F_TWOSWAP : {  // FSWAP
  if (sp > DS0 - 4) goto L_FS_TWOSWAP;
  SECOND_FLOAT(f);
  std::memcpy(&T(2), &ftos, 8);
  ftos = f;
  std::swap(TG(0), TG(2)), std::swap(TG(1), TG(3));
  FNEXT;
}
L_F_TWOOVER : {  // FOVER
  if (sp > DS0 - 4 || sp < 1) goto L_FS_TWOOVER;
  std::memcpy(&T(0), &ftos, 8);
  SECOND_FLOAT(f);
  sp -= 2;
  ftos = f;
  TG(0) = TG(4), TG(1) = TG(5);
  FNEXT;
}
L_F_FTOS : {
  ++sp;
  tos = FloatToInt(ftos);
  TG(0) = FORTH_TAG_INT;
  NEXT;
}
// Every other step, with the float held in ftos: the float to its cells, then the routine.
#define FORTH_SPILL_CORE(id) \
  L_FS_##id : FLOAT_SPILL;   \
  goto L_##id;
#define FORTH_SPILL_HOST(id)
#define FORTH_SPILL_NONE(id)
#define FORTH_OP(name, id, value, operand, where) FORTH_SPILL_##where(id)
#define FORTH_ALIAS(name, id)
#define FORTH_FUSE(id, value, ...) FORTH_SPILL_CORE(id)
#include "forth/Opcodes.def"
#undef FORTH_OP
#undef FORTH_ALIAS
#undef FORTH_FUSE
L_FS_HOST:
  FLOAT_SPILL;
  goto L_HOST;
L_FS_UNKNOWN:
  FLOAT_SPILL;
  goto L_UNKNOWN;

L_HOST:
  code = kHostCall;
  goto L_STOP;
L_UNKNOWN:
  code = FORTH_UNKNOWN_OPCODE;
L_STOP:
  FLUSH;
  e.sp = static_cast<int>(sp);
  e.rsp = static_cast<int>(rsp);
  e.block = block;
  e.ip = ip;
  return code;
}

}  // namespace forth_engine

}  // namespace torven
