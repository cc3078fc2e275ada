// The one-pass Forth compiler: source text to byte code, with immediate runs of top-level code.
#include "forth/ForthCompiler.h"

#include <sys/stat.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "forth/ForthSourceFile.h"

namespace torven {

namespace {

// A result that ends the compilation with 0 after a failed immediate run.
constexpr int kStopAfterRun = -1;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}


// Positions that an emptied buffer no longer holds would patch the wrong code.
void ForgetControlStacks(ForthCompilerState& state) {
  state.ifStack.clear();
  state.beginStack.clear();
  state.whileStack.clear();
  state.doStack.clear();
}

// The compile code for a control structure still open, or 0.
int OpenStructure(const ForthCompilerState& state) {
  if (!state.ifStack.empty()) return FORTH_COMPILE_OPEN_IF;
  if (!state.beginStack.empty() || !state.whileStack.empty()) return FORTH_COMPILE_OPEN_BEGIN;
  if (!state.doStack.empty()) return FORTH_COMPILE_OPEN_DO;
  return 0;
}

// Runs and empties the buffer; a failure is recorded for the caller of the compilation.
bool RunNow(ForthEngine& engine, ForthCode& code, std::ostream& out) {
  code.Emit(OP_EXIT);
  int r = ForthRun(engine, code, out);
  code.Clear();
  ForgetControlStacks(engine.compiler);
  if (r != FORTH_OK) engine.compiler.runFailure = r;
  return r == FORTH_OK;
}

// Writes v at position p, if the buffer still holds that position.
void Patch(ForthCode& code, std::size_t p, std::int64_t v) {
  if (p + 4 <= code.Size()) code.Patch32(p, static_cast<std::int32_t>(v));
}

void EmitBranch(ForthCode& code, std::uint8_t opcode, std::int32_t offset) {
  code.Emit(opcode);
  code.Emit32(offset);
}

int IncludeFile(ForthEngine& engine, ForthCode& code, std::string path, std::ostream& out);

// The compiler working through one input; returns a compile code or kStopAfterRun.
class Compiler {
 public:
  Compiler(ForthEngine& engine, ForthCode& code, std::ostream& out)
      : m_engine(engine), m_state(engine.compiler), m_code(code), m_out(out) {}

  int Line(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size()) {
      char c = line[pos];
      if (IsSeparator(c)) {
        ++pos;
      } else if (c == '\\' && (pos + 1 == line.size() || IsSeparator(line[pos + 1]))) {
        return FORTH_COMPILE_OK;
      } else if (c == ':') {
        if (int r = Colon(line, pos + 1, pos)) return r;
      } else if (c == ';') {
        if (int r = Semicolon()) return r;
        ++pos;
      } else if (c == '(') {
        std::size_t close = line.find(')', pos);
        pos = close == std::string_view::npos ? line.size() : close + 1;
      } else {
        std::string token;
        pos = ForthNextToken(line, pos, token);
        if (token.empty()) break;
        m_state.token = token;
        if (int r = Token(Upper(token), line, pos)) return r;
      }
    }
    return FORTH_COMPILE_OK;
  }

 private:
  int Colon(std::string_view line, std::size_t from, std::size_t& pos) {
    if (m_state.compiling) return FORTH_COMPILE_NOT_INSIDE;
    // Top-level code runs before the definition: never with a structure left open.
    if (int open = OpenStructure(m_state)) return open;
    if (!m_code.Empty() && !RunNow(m_engine, m_code, m_out)) {
      m_out << "\nVM error: " << m_state.runFailure;
      return kStopAfterRun;
    }
    std::string name;
    pos = ForthNextToken(line, from, name);
    m_state.token = name;
    m_state.compiling = true;
    m_state.pendingWord = ForthWord{Upper(name), 'C', ForthStorage()};
    return FORTH_COMPILE_OK;
  }

  int Semicolon() {
    m_code.Emit(OP_EXIT);
    if (!m_state.compiling) return FORTH_COMPILE_NO_BEGINNING;
    if (!m_state.ifStack.empty()) {
      m_state.ifStack.clear();
      return FORTH_COMPILE_OPEN_IF;
    }
    if (!m_state.beginStack.empty() || !m_state.whileStack.empty()) {
      m_state.beginStack.clear();
      m_state.whileStack.clear();
      return FORTH_COMPILE_OPEN_BEGIN;
    }
    if (!m_state.doStack.empty()) {
      m_state.doStack.clear();
      return FORTH_COMPILE_OPEN_DO;
    }
    m_state.pendingWord.storage = ForthPlaceCode(m_engine, m_code.Data(), m_code.Size());
    m_state.pendingWord.marks = m_code.Marks();
    ForthAddWord(m_engine, std::move(m_state.pendingWord));
    m_state.pendingWord = ForthWord();
    m_code.Clear();
    m_state.compiling = false;
    return FORTH_COMPILE_OK;
  }

  void EmitWord(const ForthWord& word) {
    m_code.Emit(word.kind);
    const std::uint8_t* value = word.storage.Data();
    switch (word.kind) {
      case OP_HOSTWORD:
        m_code.Unemit();
        EmitHostWord(word.hostIndex);
        break;
      case 'A':
      case 'C':
        m_code.Emit32(static_cast<std::int32_t>(word.storage.Address()));
        break;
      case 'I': {
        std::int32_t v = 0;
        if (value && word.storage.Size() >= 4) std::memcpy(&v, value, 4);
        m_code.Emit32(v);
        break;
      }
      case 'F': {
        double v = 0;
        if (value && word.storage.Size() >= 8) std::memcpy(&v, value, 8);
        m_code.EmitDouble(v);
        break;
      }
    }
  }

  int StringLiteral(bool print, std::string_view line, std::size_t& pos) {
    std::size_t start = pos + 1;
    std::size_t close = start <= line.size() ? line.find('"', start) : std::string_view::npos;
    if (close == std::string_view::npos) return FORTH_COMPILE_END_OF_STRING;
    // The count is one byte: a longer text would wrap to another length (a path cut short).
    if (close - start > 255) return FORTH_COMPILE_STRING_TOO_LONG;
    EmitCountedString(line.substr(start, close - start));
    if (print) {
      m_code.Emit(OP_COUNT);
      m_code.Emit(OP_TYPE);
    }
    pos = close + 1;
    return FORTH_COMPILE_OK;
  }

  void EmitHostWord(std::uint16_t index) {
    m_code.Emit(OP_HOSTWORD);
    m_code.Emit(static_cast<std::uint8_t>(index & 0xFF));
    m_code.Emit(static_cast<std::uint8_t>(index >> 8));
  }

  // A counted string in a block kept for the engine's life, its address compiled as a literal.
  void EmitCountedString(std::string_view text) {
    ForthStorage block(m_engine, static_cast<std::uint32_t>(text.size() + 2), ForthBlockKind::Data);
    if (block) {
      block.Data()[0] = static_cast<std::uint8_t>(text.size());
      std::memcpy(block.Data() + 1, text.data(), text.size());
    }
    m_code.Emit(OP_ADDRLIT);
    m_code.Emit32(static_cast<std::int32_t>(ForthKeep(m_engine, std::move(block))));
  }

  // A name taken from the source for a host word, as addr u (at most 255 characters).
  void NameLiteral(const std::string& name) {
    EmitCountedString(std::string_view(name).substr(0, 255));
    m_code.Emit(OP_COUNT);
  }

  std::string NextName(std::string_view line, std::size_t& pos) {
    std::string name;
    pos = ForthNextToken(line, pos, name);
    return name;
  }

  int Token(const std::string& token, std::string_view line, std::size_t& pos) {
    if (ForthWord* word = ForthFindWord(m_engine, token)) {
      if (word->kind == OP_STRING || word->kind == OP_DOTSTRING)
        return StringLiteral(word->kind == OP_DOTSTRING, line, pos);
      if (word->kind == OP_HOSTWORD && word->hostIndex < m_engine.hostWords.size() &&
          m_engine.hostWords[word->hostIndex].parsesName) {
        // The next name of the source goes to the word as addr u.
        const std::uint16_t index = word->hostIndex;
        NameLiteral(NextName(line, pos));
        EmitHostWord(index);
        return FORTH_COMPILE_OK;
      }
      if (word->kind == OP_LOOP && !m_state.doStack.empty()) {
        // The LEAVEs of this loop jump here: LOOP then ends it, as its last pass would.
        for (std::size_t p : m_state.doStack.back())
          Patch(m_code, p, std::int64_t(m_code.Size()) + 1 - std::int64_t(p));
        m_state.doStack.pop_back();
      }
      if (word->kind == OP_ALLOT && !m_state.compiling)
        if (int open = OpenStructure(m_state)) return open;
      EmitWord(*word);
      if (word->kind == OP_LEAVE && !m_state.doStack.empty()) {
        // Leaves at once: the index is set to its last value and the rest of the pass is
        // jumped over, to the LOOP.
        m_code.Emit(OP_BRANCH);
        m_state.doStack.back().push_back(m_code.Size());
        m_code.Emit32(0);
      }
      if (word->kind == OP_ALLOT && !m_state.compiling && !RunNow(m_engine, m_code, m_out))
        return kStopAfterRun;
      return FORTH_COMPILE_OK;
    }
    if (double d; ForthParseFloat(token, d)) {
      m_code.Emit(OP_FLOATLIT);
      m_code.EmitDouble(d);
      return FORTH_COMPILE_OK;
    }
    if (std::int32_t n; ForthParseInt(token, n)) {
      m_code.Emit(OP_INTLIT);
      m_code.Emit32(n);
      return FORTH_COMPILE_OK;
    }
    return Keyword(token, line, pos);
  }

  int Keyword(const std::string& token, std::string_view line, std::size_t& pos) {
    const std::size_t L = m_code.Size();
    if (token == "IF") {
      m_code.Emit(OP_BRANCH0);
      m_state.ifStack.push_back(m_code.Size());
      m_code.Emit32(0);
    } else if (token == "ELSE") {
      EmitBranch(m_code, OP_BRANCH, 0);
      if (m_state.ifStack.empty()) return FORTH_COMPILE_ELSE_WITHOUT_IF;
      std::size_t i = m_state.ifStack.back();
      std::size_t end = m_code.Size();
      m_state.ifStack.back() = end - 4;
      Patch(m_code, i, std::int64_t(end) + 1 - std::int64_t(i));
    } else if (token == "THEN") {
      if (m_state.ifStack.empty()) return FORTH_COMPILE_THEN_WITHOUT_IF;
      std::size_t i = m_state.ifStack.back();
      m_state.ifStack.pop_back();
      Patch(m_code, i, std::int64_t(L) + 1 - std::int64_t(i));
    } else if (token == "BEGIN") {
      m_state.beginStack.push_back(L);
    } else if (token == "WHILE") {
      if (m_state.beginStack.empty()) return FORTH_COMPILE_NO_BEGIN;
      m_code.Emit(OP_BRANCH0);
      m_state.whileStack.push_back(m_code.Size());
      m_code.Emit32(0);
    } else if (token == "UNTIL" || token == "REPEAT" || token == "AGAIN") {
      if (m_state.beginStack.empty()) return FORTH_COMPILE_NO_BEGIN;
      std::size_t b = m_state.beginStack.back();
      m_state.beginStack.pop_back();
      if (token == "REPEAT" && !m_state.whileStack.empty() && m_state.whileStack.back() > b) {
        std::size_t w = m_state.whileStack.back();
        m_state.whileStack.pop_back();
        Patch(m_code, w, std::int64_t(L) + 6 - std::int64_t(w));
      }
      EmitBranch(m_code, token == "UNTIL" ? OP_BRANCH0 : OP_BRANCH,
                 static_cast<std::int32_t>(std::int64_t(b) - std::int64_t(L)));
    } else if (token == "DO") {
      m_code.Emit(OP_TOR);
      m_code.Emit(OP_TOR);
      m_code.Emit(OP_DOSTART);
      m_state.doStack.emplace_back();
    } else if (token == "VARIABLE" || token == "FVARIABLE" || token == "CREATE") {
      std::uint32_t size = token == "VARIABLE" ? 4 : token == "FVARIABLE" ? 8 : 0;
      ForthWord word{Upper(NextName(line, pos)), 'A', ForthStorage()};
      if (size) word.storage = ForthStorage(m_engine, size, ForthBlockKind::Data);
      ForthAddWord(m_engine, std::move(word));
    } else if (token == "CONSTANT" || token == "FCONSTANT") {
      if (m_state.compiling) return FORTH_COMPILE_NOT_INSIDE;
      if (int open = OpenStructure(m_state)) return open;
      bool isFloat = token == "FCONSTANT";
      ForthStorage block(m_engine, isFloat ? 8 : 4, ForthBlockKind::Data);
      m_code.Emit(OP_ADDRLIT);
      m_code.Emit32(static_cast<std::int32_t>(block.Address()));
      m_code.Emit(isFloat ? OP_FSTORE : OP_STORE);
      ForthAddWord(m_engine, ForthWord{Upper(NextName(line, pos)),
                                       std::uint8_t(isFloat ? 'F' : 'I'), std::move(block)});
      if (!RunNow(m_engine, m_code, m_out)) return kStopAfterRun;
    } else if (token == "INCLUDE") {
      if (m_state.compiling) return FORTH_COMPILE_NOT_INSIDE;
      if (int open = OpenStructure(m_state)) return open;
      std::string name;
      pos = ForthNextToken(line, pos + 1 <= line.size() ? pos + 1 : pos, name);
      return IncludeFile(m_engine, m_code, std::move(name), m_out);
    } else if (token == "FORGET") {
      if (m_state.compiling) return FORTH_COMPILE_NOT_INSIDE;
      std::string name;
      pos = ForthNextToken(line, pos + 1 <= line.size() ? pos + 1 : pos, name);
      ForthWord* word = ForthFindWord(m_engine, Upper(name));
      if (!word) return FORTH_COMPILE_UNKNOWN;
      std::size_t index = static_cast<std::size_t>(word - m_engine.dictionary.data());
      // Top-level code compiled before FORGET (not run yet) may still use these words: their
      // storage goes when that code has run.
      while (m_engine.dictionary.size() > index) {
        ForthRetire(m_engine, std::move(m_engine.dictionary.back().storage));
        ForthRemoveNewest(m_engine);
      }
    } else {
      m_out << "\n" << token << "\n";
      return FORTH_COMPILE_UNKNOWN;
    }
    return FORTH_COMPILE_OK;
  }

  ForthEngine& m_engine;
  ForthCompilerState& m_state;
  ForthCode& m_code;
  std::ostream& m_out;
};

// Notes where a compilation stopped: the innermost source that failed says it first.
int Failed(ForthEngine& engine, int r) {
  ForthCompilerState& state = engine.compiler;
  if (r != FORTH_COMPILE_OK && r != kStopAfterRun && state.failure.line == 0) {
    state.failure.source =
        state.source < engine.sourceNames.size() ? engine.sourceNames[state.source] : "";
    state.failure.line = state.line;
    state.failure.token = r == FORTH_COMPILE_UNFINISHED ? state.pendingWord.name : state.token;
    state.failure.word.clear();
  }
  return r;
}

int Compile(ForthEngine& engine, ForthCode& code, std::istream& in, std::ostream& out,
            std::uint32_t firstLine = 1) {
  Compiler compiler(engine, code, out);
  ForthCompilerState& state = engine.compiler;
  std::string line;
  std::uint32_t number = firstLine - 1;
  for (ForthLineRead read; (read = ForthReadLine(in, line)) != ForthLineRead::End;) {
    state.line = ++number;
    if (read == ForthLineRead::TooLong) return Failed(engine, FORTH_COMPILE_LINE_TOO_LONG);
    if (line.empty()) continue;
    code.MarkLine(state.source, number);
    int r = compiler.Line(line);
    if (r != FORTH_COMPILE_OK) return Failed(engine, r);
  }
  if (state.compiling) return Failed(engine, FORTH_COMPILE_UNFINISHED);
  // Top-level code ending inside a structure would run an unpatched branch.
  if (int open = OpenStructure(state)) return Failed(engine, open);
  code.Emit(OP_EXIT);
  return FORTH_COMPILE_OK;
}

// Compiles the named file into code and runs its last top-level code.
int IncludeFile(ForthEngine& engine, ForthCode& code, std::string path, std::ostream& out) {
  ForthCompilerState& state = engine.compiler;
  if (path.find('.') == std::string::npos) path += ".4th";
  state.token = path;
  // A file that includes itself would recurse without end.
  if (state.includeDepth >= FORTH_INCLUDE_DEPTH_MAX) {
    out << "\n" << path << "\n";
    return Failed(engine, FORTH_COMPILE_INCLUDE_DEPTH);
  }
  ForthSourceFile source(engine.interrupt);
  std::istream file(&source);
  if (!source.Open(path)) {
    if (source.Interrupted()) {
      state.runFailure = FORTH_INTERRUPTED;
      return kStopAfterRun;
    }
    out << "\n" << path << "\n";
    return Failed(engine, FORTH_COMPILE_OPEN_FAILED);
  }
  ++state.includeDepth;
  const std::uint32_t outerSource = state.source, outerLine = state.line;
  state.source = ForthSourceIndex(engine, path);
  int r = Compile(engine, code, file, out);
  // A stop while the file was read ends its input early: the run is stopped, whatever the
  // cut input would have meant.
  if (source.Interrupted()) {
    state.runFailure = FORTH_INTERRUPTED;
    r = kStopAfterRun;
  } else if (r == FORTH_COMPILE_OK && source.Error() != 0) {
    state.token = path;
    r = Failed(engine, FORTH_COMPILE_READ_FAILED);
  }
  state.source = outerSource;
  state.line = outerLine;
  --state.includeDepth;
  code.MarkLine(outerSource, outerLine);
  if (r != FORTH_COMPILE_OK) return r;
  return RunNow(engine, code, out) ? FORTH_COMPILE_OK : kStopAfterRun;
}

}  // namespace

namespace {
// After a compilation: one that stopped leaves nothing open for the next one to patch or
// finish.
int Ended(ForthEngine& engine, int r) {
  ForthCompilerState& state = engine.compiler;
  if (r != FORTH_COMPILE_OK) ForgetControlStacks(state);
  if (r != FORTH_COMPILE_OK && r != FORTH_COMPILE_UNFINISHED) state.pendingWord = ForthWord();
  if (r == kStopAfterRun) r = FORTH_COMPILE_OK;
  if (r != FORTH_COMPILE_UNFINISHED) state.compiling = false;
  return r;
}
}  // namespace

int ForthCompileInclude(ForthEngine& engine, ForthCode& code, std::string path, std::ostream& out) {
  engine.compiler.failure = ForthFailurePlace();
  engine.compiler.source = 0;
  engine.compiler.line = 0;
  return Ended(engine, engine.compiler.compiling ? FORTH_COMPILE_NOT_INSIDE
                                                 : IncludeFile(engine, code, std::move(path), out));
}

int ForthTakeRunFailure(ForthEngine& engine) {
  int r = engine.compiler.runFailure;
  engine.compiler.runFailure = 0;
  return r;
}

std::size_t ForthNextToken(std::string_view line, std::size_t pos, std::string& token) {
  token.clear();
  while (pos < line.size() && IsSeparator(line[pos])) ++pos;
  std::size_t start = pos;
  while (pos < line.size() && !IsSeparator(line[pos])) ++pos;
  token.assign(line.substr(start, pos - start));
  return pos;
}

bool ForthParseFloat(std::string_view token, double& value) {
  if (token.find('E') == std::string_view::npos) return false;
  for (char c : token)
    if (!IsDigit(c) && c != '+' && c != '-' && c != '.' && c != 'E') return false;
  if (token.back() == 'E') token.remove_suffix(1);
  // As atof reads it: an optional sign, then a decimal number; anything else reads as 0.
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  value = 0.0;
  // No digit at all ("E", "-E"), or none right after the sign ("--5E", "+-5E"): +0, as the
  // standard conversion gives for what it rejects.
  if (token.find_first_of("0123456789") == std::string_view::npos) return true;
  if (token.empty() || !(IsDigit(token[0]) || token[0] == '.')) return true;
  {
    auto r = std::from_chars(token.data(), token.data() + token.size(), value,
                             std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      // Beyond double: a positive exponent overflows, a negative one underflows.
      std::size_t e = token.find('E');
      bool small = e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
      value = small ? 0.0 : HUGE_VAL;
    } else if (r.ec != std::errc()) {
      value = 0.0;
    }
  }
  if (negative) value = -value;
  return true;
}

bool ForthParseInt(std::string_view token, std::int32_t& value) {
  if (token.empty() || !(token[0] == '-' || IsDigit(token[0]))) return false;
  for (std::size_t i = 1; i < token.size(); ++i)
    if (!IsDigit(token[i])) return false;
  // As atoi does here: the digits read as a long (saturating), then its low 32 bits.
  bool negative = token[0] == '-';
  std::uint64_t magnitude = 0;
  for (char c : token.substr(negative ? 1 : 0)) {
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    if (magnitude > std::uint64_t(LONG_MAX)) {
      magnitude = std::uint64_t(LONG_MAX) + negative;
      break;
    }
  }
  std::uint64_t bits = negative ? ~magnitude + 1 : magnitude;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  return true;
}

int ForthCompile(ForthEngine& engine, ForthCode& code, std::istream& in, std::ostream& out,
                 const std::string& sourceName, std::uint32_t firstLine) {
  engine.compiler.failure = ForthFailurePlace();
  engine.compiler.source = ForthSourceIndex(engine, sourceName);
  return Ended(engine, Compile(engine, code, in, out, firstLine));
}

}  // namespace torven
