// The one-pass Forth compiler: source text to byte code, with immediate runs of top-level code.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "forth/ForthCode.h"
#include "forth/ForthVm.h"

namespace torven {

constexpr int FORTH_INCLUDE_DEPTH_MAX = 32;  // deeper INCLUDE nesting is refused

// Compiles source from in into code; messages and the output of immediate runs go to out.
// On 0 at the end of the input, code holds the remaining top-level code and an EXIT. The
// input is named sourceName in messages, its first line numbered firstLine (a console counts
// its lines); where a failed compilation stopped is left in engine.compiler.failure.
int ForthCompile(ForthEngine& engine, ForthCode& code, std::istream& in, std::ostream& out,
                 const std::string& sourceName = "", std::uint32_t firstLine = 1);
// What INCLUDE path does: compiles the file (path kept as given, ".4th" appended when it
// holds no period) and runs its last top-level code.
int ForthCompileInclude(ForthEngine& engine, ForthCode& code, std::string path,
                        std::ostream& out);
// The VM code of the last immediate run that failed during compilation (0 when none), which
// ends the compilation with 0; reading it clears it.
int ForthTakeRunFailure(ForthEngine& engine);

// The next token of line from pos: separators (blank, tab, CR, LF) skipped; empty at the end.
std::size_t ForthNextToken(std::string_view line, std::size_t pos, std::string& token);
bool ForthParseFloat(std::string_view token, double& value);
bool ForthParseInt(std::string_view token, std::int32_t& value);

}  // namespace torven
