// The texts the engine keeps for its result codes.
#include "forth/ForthStatus.h"

namespace torven {

namespace {

// Each compile code with the text the engine keeps for it and what it means to a user.
struct CompileCode {
  int code;
  const char* text;
  const char* meaning;
};

// Rows are found by their code, so their order is free. FORTH_COMPILE_OK has no row. The limits
// inside the meanings are typed by hand: 65536 repeats FORTH_LINE_MAX, and 255 is the most a
// string's count byte holds, so a changed limit must be changed here too.
constexpr CompileCode kCompileCodes[] = {
    {FORTH_COMPILE_UNFINISHED, "", "unfinished definition"},
    {FORTH_COMPILE_NO_BEGINNING, "End of definition with no beginning", "; without :"},
    {FORTH_COMPILE_END_OF_STRING, "End of string", "string without its closing quote"},
    {FORTH_COMPILE_ELSE_WITHOUT_IF, "ELSE without matchin IF", "ELSE without IF"},
    {FORTH_COMPILE_THEN_WITHOUT_IF, "THEN without matching IF", "THEN without IF"},
    {FORTH_COMPILE_NO_BEGIN, "No matching BEGIN", "WHILE, UNTIL, REPEAT or AGAIN without BEGIN"},
    {FORTH_COMPILE_NOT_INSIDE, "Not allowed inside colon definition",
     "not allowed inside a colon definition"},
    {FORTH_COMPILE_OPEN_FAILED, "Error opening file", "cannot open file"},
    {FORTH_COMPILE_OPEN_IF, "Incomplete IF...THEN structure", "IF without THEN"},
    {FORTH_COMPILE_OPEN_BEGIN, "Incomplete BEGIN structure", "BEGIN without its end"},
    {FORTH_COMPILE_UNKNOWN, "Unknown keyword", "unknown word"},
    {FORTH_COMPILE_OPEN_DO, "Incomplete DO...LOOP structure", "DO without LOOP"},
    {FORTH_COMPILE_INCLUDE_DEPTH, "INCLUDE nested too deep",
     "INCLUDE nested more than 32 files deep (does a file include itself?)"},
    {FORTH_COMPILE_LINE_TOO_LONG, "Line too long", "a line longer than 65536 bytes"},
    {FORTH_COMPILE_READ_FAILED, "Error reading file", "the file could not be read"},
    {FORTH_COMPILE_STRING_TOO_LONG, "String too long", "a string longer than 255 bytes"},
};

// A linear search; the pointer leads into the constant table, so nobody frees it. Null means the
// code has no row, and both callers test for that.
const CompileCode* FindCompileCode(int code) {
  for (const CompileCode& c : kCompileCodes)
    if (c.code == code) return &c;
  return nullptr;
}

}  // namespace

const char* ForthCompileText(int code) {
  // Success is answered before the search: without a row it would otherwise come out as "Unknown
  // error", as 99 does.
  if (code == FORTH_COMPILE_OK) return "";
  const CompileCode* c = FindCompileCode(code);
  return c ? c->text : "Unknown error";
}

// Success and unlisted codes take the same fallback here, unlike in ForthCompileText. Code 9 gives
// "IF without THEN".
const char* ForthCompileMeaning(int code) {
  const CompileCode* c = FindCompileCode(code);
  return c ? c->meaning : "";
}

// Machine and compile codes overlap, so the caller must know which kind it holds: 4 is division by
// zero here but ELSE without IF in ForthCompileMeaning. The switch is on an int, so a ForthVmCode
// added without a case still compiles and drops to the last return, as do FORTH_OK, 2 and the
// host's codes from 16 up.
const char* ForthVmMeaning(int code) {
  switch (code) {
    case FORTH_ADDRESS_FAULT:
      return "address without the address tag, or outside every block the engine owns";
    case FORTH_WRONG_TAG:
      return "operand of the wrong kind";
    case FORTH_DIVISION_BY_ZERO:
      return "division by zero";
    case FORTH_BAD_RETURN:
      return "EXIT, LOOP or LEAVE without an address on the return stack";
    case FORTH_UNKNOWN_OPCODE:
      return "unknown opcode";
    case FORTH_HOST_UNDERFLOW:
      return "stack underflow in an output or window word";
    case FORTH_HAS_STORAGE:
      return "ALLOT on a word that already has storage";
    case FORTH_DATA_UNDERFLOW:
      return "data stack underflow";
    case FORTH_DATA_OVERFLOW:
      // The size is plain text, as are the 512 cells and 64 MiB below; none follows the real limit
      // by itself.
      return "data stack overflow (16384 cells)";
    case FORTH_RETURN_UNDERFLOW:
      return "return stack underflow";
    case FORTH_RETURN_OVERFLOW:
      return "return stack overflow (512 cells)";
    case FORTH_JUMP_OUT_OF_CODE:
      return "call, return, loop or branch target outside compiled code";
    case FORTH_INTERRUPTED:
      return "interrupted";
    case FORTH_OUT_OF_MEMORY:
      return "more memory than the engine gives (ALLOT of over 64 MiB)";
  }
  return "";
}

}  // namespace torven
