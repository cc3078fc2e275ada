// The texts the engine keeps for its result codes.
#include "forth/ForthStatus.h"

namespace torven {

const char* ForthCompileText(int code) {
  switch (code) {
    case FORTH_COMPILE_OK:
    case FORTH_COMPILE_UNFINISHED:
      return "";
    case FORTH_COMPILE_NO_BEGINNING:
      return "End of definition with no beginning";
    case FORTH_COMPILE_END_OF_STRING:
      return "End of string";
    case FORTH_COMPILE_ELSE_WITHOUT_IF:
      return "ELSE without matchin IF";
    case FORTH_COMPILE_THEN_WITHOUT_IF:
      return "THEN without matching IF";
    case FORTH_COMPILE_NO_BEGIN:
      return "No matching BEGIN";
    case FORTH_COMPILE_NOT_INSIDE:
      return "Not allowed inside colon definition";
    case FORTH_COMPILE_OPEN_FAILED:
      return "Error opening file";
    case FORTH_COMPILE_OPEN_IF:
      return "Incomplete IF...THEN structure";
    case FORTH_COMPILE_OPEN_BEGIN:
      return "Incomplete BEGIN structure";
    case FORTH_COMPILE_UNKNOWN:
      return "Unknown keyword";
    case FORTH_COMPILE_OPEN_DO:
      return "Incomplete DO...LOOP structure";
  }
  return "Unknown error";
}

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
    case FORTH_NO_DATASET:
      return "no dataset of that number";
    case FORTH_REFUSED:
      return "a command a script may not run";
    case FORTH_NO_ANSWER:
      return "a question without a queued ANSWER";
    case FORTH_FILE_FAILED:
      return "the file could not be read or written";
    case FORTH_BAD_VALUE:
      return "a count, name or view that cannot be used";
  }
  return "";
}

const char* ForthCompileMeaning(int code) {
  switch (code) {
    case FORTH_COMPILE_UNFINISHED:
      return "unfinished definition";
    case FORTH_COMPILE_NO_BEGINNING:
      return "; without :";
    case FORTH_COMPILE_END_OF_STRING:
      return "string without its closing quote";
    case FORTH_COMPILE_ELSE_WITHOUT_IF:
      return "ELSE without IF";
    case FORTH_COMPILE_THEN_WITHOUT_IF:
      return "THEN without IF";
    case FORTH_COMPILE_NO_BEGIN:
      return "WHILE, UNTIL, REPEAT or AGAIN without BEGIN";
    case FORTH_COMPILE_NOT_INSIDE:
      return "not allowed inside a colon definition";
    case FORTH_COMPILE_OPEN_FAILED:
      return "cannot open file";
    case FORTH_COMPILE_OPEN_IF:
      return "IF without THEN";
    case FORTH_COMPILE_OPEN_BEGIN:
      return "BEGIN without its end";
    case FORTH_COMPILE_UNKNOWN:
      return "unknown word";
    case FORTH_COMPILE_OPEN_DO:
      return "DO without LOOP";
  }
  return "";
}

}  // namespace torven
