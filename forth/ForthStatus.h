// Result codes of the Forth virtual machine and compiler, and the one table of what each
// code means.
#pragma once

namespace torven {

// Results of ForthRun and ForthExecute.
enum ForthVmCode {
  FORTH_OK = 0,
  FORTH_ADDRESS_FAULT = 1,  // a memory word's address has no "A" tag or lies outside
                            // every block the engine owns
  FORTH_WRONG_TAG = 3,      // TYPE or ALLOT found an operand with the wrong tag
  FORTH_DIVISION_BY_ZERO = 4,
  FORTH_BAD_RETURN = 5,         // EXIT, LOOP or LEAVE found no "A" tag on the return stack
  FORTH_UNKNOWN_OPCODE = 6,     // neither a core routine nor a host meaning
  FORTH_HOST_UNDERFLOW = 7,     // a host word found too few cells ("\nStack underflow. ")
  FORTH_HAS_STORAGE = 8,        // ALLOT on a word that already has storage, or no word
  FORTH_DATA_UNDERFLOW = 9,     // a core word found too few cells on the data stack
  FORTH_DATA_OVERFLOW = 10,     // the data stack is full (16384 cells)
  FORTH_RETURN_UNDERFLOW = 11,  // R>, R@, I, J, LOOP or LEAVE found too few cells
  FORTH_RETURN_OVERFLOW = 12,   // the return stack is full (512 cells)
  FORTH_JUMP_OUT_OF_CODE = 13,  // a call, return, loop or branch target outside code
  FORTH_INTERRUPTED = 14,       // the interrupt flag was set
  FORTH_OUT_OF_MEMORY = 15,     // ALLOT asked for more than the engine will give
};

// Results of ForthCompile.
enum ForthCompileCode {
  FORTH_COMPILE_OK = 0,
  FORTH_COMPILE_UNFINISHED = 1,  // the input ended inside a colon definition
  FORTH_COMPILE_NO_BEGINNING = 2,
  FORTH_COMPILE_END_OF_STRING = 3,
  FORTH_COMPILE_ELSE_WITHOUT_IF = 4,
  FORTH_COMPILE_THEN_WITHOUT_IF = 5,
  FORTH_COMPILE_NO_BEGIN = 6,
  FORTH_COMPILE_NOT_INSIDE = 7,
  FORTH_COMPILE_OPEN_FAILED = 8,
  FORTH_COMPILE_OPEN_IF = 9,
  FORTH_COMPILE_OPEN_BEGIN = 10,
  FORTH_COMPILE_UNKNOWN = 11,
  FORTH_COMPILE_OPEN_DO = 12,  // a DO without its LOOP at ";" or at the end of the input
  FORTH_COMPILE_INCLUDE_DEPTH = 13,
  FORTH_COMPILE_LINE_TOO_LONG = 14,
  FORTH_COMPILE_READ_FAILED = 15,
  FORTH_COMPILE_STRING_TOO_LONG = 16,  // a string literal longer than its count byte holds
};

// The text the engine keeps for a compile code: "End of definition with no beginning" …
const char* ForthCompileText(int code);

// What a code means to a user ("division by zero", "unknown word"): the one table from which
// the messages are made and the README's tables are checked. Empty for a code not in it.
const char* ForthVmMeaning(int code);
const char* ForthCompileMeaning(int code);
constexpr int FORTH_VM_CODE_MAX = 15;
// Codes from here on belong to the engine's host: its words return them and its table says
// what they mean (ForthHost::Meaning).
constexpr int FORTH_HOST_CODE_FIRST = 16;
constexpr int FORTH_COMPILE_CODE_MAX = 16;

}  // namespace torven
