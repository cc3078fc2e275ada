// The texts the engine keeps for the compiler's result codes.
#include "forth/ForthStatus.h"

namespace torven {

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
    case FORTH_COMPILE_OPEN_DO: return "Incomplete DO...LOOP structure";
  }
  return "Unknown error";
}

}  // namespace torven
