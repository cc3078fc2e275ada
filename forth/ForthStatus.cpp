// Result codes of the Forth virtual machine and compiler, and their texts.
#include "forth/ForthStatus.h"

const char* ForthVmText(int code) {
  switch (code) {
    case FORTH_OK: return "";
    case FORTH_ADDRESS_FAULT: return "Invalid address";
    case FORTH_WRONG_TAG: return "Wrong operand type";
    case FORTH_DIVISION_BY_ZERO: return "Division by zero";
    case FORTH_BAD_RETURN: return "Invalid return address";
    case FORTH_UNKNOWN_OPCODE: return "Unknown opcode";
    case FORTH_HOST_UNDERFLOW: return "Stack underflow";
    case FORTH_HAS_STORAGE: return "Word already has storage";
    case FORTH_DATA_UNDERFLOW: return "Data stack underflow";
    case FORTH_DATA_OVERFLOW: return "Data stack overflow";
    case FORTH_RETURN_UNDERFLOW: return "Return stack underflow";
    case FORTH_RETURN_OVERFLOW: return "Return stack overflow";
    case FORTH_JUMP_OUT_OF_CODE: return "Jump outside code";
    case FORTH_INTERRUPTED: return "Interrupted";
    case FORTH_OUT_OF_MEMORY: return "Out of memory";
  }
  return "Unknown error";
}

const char* ForthCompileText(int code) {
  switch (code) {
    case FORTH_COMPILE_OK:
    case FORTH_COMPILE_UNFINISHED: return "";
    case FORTH_COMPILE_NO_BEGINNING: return "End of definition with no beginning";
    case FORTH_COMPILE_END_OF_STRING: return "End of string";
    case FORTH_COMPILE_ELSE_WITHOUT_IF: return "ELSE without matchin IF";
    case FORTH_COMPILE_THEN_WITHOUT_IF: return "THEN without matching IF";
    case FORTH_COMPILE_NO_BEGIN: return "No matching BEGIN";
    case FORTH_COMPILE_NOT_INSIDE: return "Not allowed inside colon definition";
    case FORTH_COMPILE_OPEN_FAILED: return "Error opening file";
    case FORTH_COMPILE_OPEN_IF: return "Incomplete IF...THEN structure";
    case FORTH_COMPILE_OPEN_BEGIN: return "Incomplete BEGIN structure";
    case FORTH_COMPILE_UNKNOWN: return "Unknown keyword";
  }
  return "Unknown error";
}
