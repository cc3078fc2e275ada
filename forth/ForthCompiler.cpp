// The one-pass Forth compiler: source text to byte code, with immediate runs of top-level code.
#include "forth/ForthCompiler.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

bool g_compiling = false;
ForthWord g_pendingWord;
std::vector<std::size_t> g_ifStack;
std::vector<std::size_t> g_beginStack;
std::vector<std::size_t> g_whileStack;

namespace {

int g_runFailure = 0;
int g_includeDepth = 0;
// Per open DO, innermost last: the operand positions of its LEAVE branches, which its LOOP
// patches to jump to itself.
std::vector<std::vector<std::size_t>> g_doStack;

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

// Reads one whole line, however long (a comment ends at the end of its line, and a word is
// never split); false at the end of the input.
bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  return true;
}

// Positions that an emptied buffer no longer holds would patch the wrong code.
void ForgetControlStacks() {
  g_ifStack.clear();
  g_beginStack.clear();
  g_whileStack.clear();
  g_doStack.clear();
}

// The compile code for a control structure still open, or 0.
int OpenStructure() {
  if (!g_ifStack.empty()) return FORTH_COMPILE_OPEN_IF;
  if (!g_beginStack.empty() || !g_whileStack.empty()) return FORTH_COMPILE_OPEN_BEGIN;
  if (!g_doStack.empty()) return FORTH_COMPILE_OPEN_DO;
  return 0;
}

// Runs and empties the buffer; a failure is recorded for the caller of the compilation.
bool RunNow(ForthCode& code, std::ostream& out) {
  code.Emit(OP_EXIT);
  int r = ForthRun(code, out);
  code.Clear();
  ForgetControlStacks();
  if (r != FORTH_OK) g_runFailure = r;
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

int IncludeFile(ForthCode& code, std::string path, std::ostream& out);

// The compiler working through one input; returns a compile code or kStopAfterRun.
class Compiler {
 public:
  Compiler(ForthCode& code, std::ostream& out) : m_code(code), m_out(out) {}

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
        if (int r = Token(Upper(token), line, pos)) return r;
      }
    }
    return FORTH_COMPILE_OK;
  }

 private:
  int Colon(std::string_view line, std::size_t from, std::size_t& pos) {
    if (g_compiling) return FORTH_COMPILE_NOT_INSIDE;
    // Top-level code runs before the definition: never with a structure left open.
    if (int open = OpenStructure()) return open;
    if (!m_code.Empty() && !RunNow(m_code, m_out)) {
      m_out << "\nVM error: " << g_runFailure;
      return kStopAfterRun;
    }
    std::string name;
    pos = ForthNextToken(line, from, name);
    g_compiling = true;
    g_pendingWord = ForthWord{Upper(name), 'C', ForthStorage()};
    return FORTH_COMPILE_OK;
  }

  int Semicolon() {
    m_code.Emit(OP_EXIT);
    if (!g_compiling) return FORTH_COMPILE_NO_BEGINNING;
    if (!g_ifStack.empty()) {
      g_ifStack.clear();
      return FORTH_COMPILE_OPEN_IF;
    }
    if (!g_beginStack.empty() || !g_whileStack.empty()) {
      g_beginStack.clear();
      g_whileStack.clear();
      return FORTH_COMPILE_OPEN_BEGIN;
    }
    if (!g_doStack.empty()) {
      g_doStack.clear();
      return FORTH_COMPILE_OPEN_DO;
    }
    g_pendingWord.storage = ForthPlaceCode(m_code.Data(), m_code.Size());
    ForthAddWord(std::move(g_pendingWord));
    g_pendingWord = ForthWord();
    m_code.Clear();
    g_compiling = false;
    return FORTH_COMPILE_OK;
  }

  void EmitWord(const ForthWord& word) {
    m_code.Emit(word.kind);
    const std::uint8_t* value = word.storage.Data();
    switch (word.kind) {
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
    std::string_view text = line.substr(start, close - start);
    ForthStorage block(static_cast<std::uint32_t>(text.size() + 2), ForthBlockKind::Data);
    if (block) {
      block.Data()[0] = static_cast<std::uint8_t>(text.size());
      std::memcpy(block.Data() + 1, text.data(), text.size());
    }
    m_code.Emit(OP_ADDRLIT);
    m_code.Emit32(static_cast<std::int32_t>(ForthKeep(std::move(block))));
    if (print) {
      m_code.Emit(OP_COUNT);
      m_code.Emit(OP_TYPE);
    }
    pos = close + 1;
    return FORTH_COMPILE_OK;
  }

  std::string NextName(std::string_view line, std::size_t& pos) {
    std::string name;
    pos = ForthNextToken(line, pos, name);
    return name;
  }

  int Token(const std::string& token, std::string_view line, std::size_t& pos) {
    if (ForthWord* word = ForthFindWord(token)) {
      if (word->kind == OP_STRING || word->kind == OP_DOTSTRING)
        return StringLiteral(word->kind == OP_DOTSTRING, line, pos);
      if (word->kind == OP_LOOP && !g_doStack.empty()) {
        // The LEAVEs of this loop jump here: LOOP then ends it, as its last pass would.
        for (std::size_t p : g_doStack.back())
          Patch(m_code, p, std::int64_t(m_code.Size()) + 1 - std::int64_t(p));
        g_doStack.pop_back();
      }
      if (word->kind == OP_ALLOT && !g_compiling)
        if (int open = OpenStructure()) return open;
      EmitWord(*word);
      if (word->kind == OP_LEAVE && !g_doStack.empty()) {
        // Leaves at once: the index is set to its last value and the rest of the pass is
        // jumped over, to the LOOP.
        m_code.Emit(OP_BRANCH);
        g_doStack.back().push_back(m_code.Size());
        m_code.Emit32(0);
      }
      if (word->kind == OP_ALLOT && !g_compiling && !RunNow(m_code, m_out)) return kStopAfterRun;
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
      g_ifStack.push_back(m_code.Size());
      m_code.Emit32(0);
    } else if (token == "ELSE") {
      EmitBranch(m_code, OP_BRANCH, 0);
      if (g_ifStack.empty()) return FORTH_COMPILE_ELSE_WITHOUT_IF;
      std::size_t i = g_ifStack.back();
      std::size_t end = m_code.Size();
      g_ifStack.back() = end - 4;
      Patch(m_code, i, std::int64_t(end) + 1 - std::int64_t(i));
    } else if (token == "THEN") {
      if (g_ifStack.empty()) return FORTH_COMPILE_THEN_WITHOUT_IF;
      std::size_t i = g_ifStack.back();
      g_ifStack.pop_back();
      Patch(m_code, i, std::int64_t(L) + 1 - std::int64_t(i));
    } else if (token == "BEGIN") {
      g_beginStack.push_back(L);
    } else if (token == "WHILE") {
      if (g_beginStack.empty()) return FORTH_COMPILE_NO_BEGIN;
      m_code.Emit(OP_BRANCH0);
      g_whileStack.push_back(m_code.Size());
      m_code.Emit32(0);
    } else if (token == "UNTIL" || token == "REPEAT" || token == "AGAIN") {
      if (g_beginStack.empty()) return FORTH_COMPILE_NO_BEGIN;
      std::size_t b = g_beginStack.back();
      g_beginStack.pop_back();
      if (token == "REPEAT" && !g_whileStack.empty() && g_whileStack.back() > b) {
        std::size_t w = g_whileStack.back();
        g_whileStack.pop_back();
        Patch(m_code, w, std::int64_t(L) + 6 - std::int64_t(w));
      }
      EmitBranch(m_code, token == "UNTIL" ? OP_BRANCH0 : OP_BRANCH,
                 static_cast<std::int32_t>(std::int64_t(b) - std::int64_t(L)));
    } else if (token == "DO") {
      m_code.Emit(OP_TOR);
      m_code.Emit(OP_TOR);
      m_code.Emit(OP_DOSTART);
      g_doStack.emplace_back();
    } else if (token == "VARIABLE" || token == "FVARIABLE" || token == "CREATE") {
      std::uint32_t size = token == "VARIABLE" ? 4 : token == "FVARIABLE" ? 8 : 0;
      ForthWord word{Upper(NextName(line, pos)), 'A', ForthStorage()};
      if (size) word.storage = ForthStorage(size, ForthBlockKind::Data);
      ForthAddWord(std::move(word));
    } else if (token == "CONSTANT" || token == "FCONSTANT") {
      if (g_compiling) return FORTH_COMPILE_NOT_INSIDE;
      if (int open = OpenStructure()) return open;
      bool isFloat = token == "FCONSTANT";
      ForthStorage block(isFloat ? 8 : 4, ForthBlockKind::Data);
      m_code.Emit(OP_ADDRLIT);
      m_code.Emit32(static_cast<std::int32_t>(block.Address()));
      m_code.Emit(isFloat ? OP_FSTORE : OP_STORE);
      ForthAddWord(
          ForthWord{Upper(NextName(line, pos)), std::uint8_t(isFloat ? 'F' : 'I'), std::move(block)});
      if (!RunNow(m_code, m_out)) return kStopAfterRun;
    } else if (token == "INCLUDE") {
      if (g_compiling) return FORTH_COMPILE_NOT_INSIDE;
      if (int open = OpenStructure()) return open;
      std::string name;
      pos = ForthNextToken(line, pos + 1 <= line.size() ? pos + 1 : pos, name);
      return IncludeFile(m_code, std::move(name), m_out);
    } else if (token == "FORGET") {
      if (g_compiling) return FORTH_COMPILE_NOT_INSIDE;
      std::string name;
      pos = ForthNextToken(line, pos + 1 <= line.size() ? pos + 1 : pos, name);
      ForthWord* word = ForthFindWord(Upper(name));
      if (!word) return FORTH_COMPILE_UNKNOWN;
      std::size_t index = static_cast<std::size_t>(word - g_dictionary.data());
      // Top-level code compiled before FORGET (not run yet) may still use these words: their
      // storage goes when that code has run.
      while (g_dictionary.size() > index) {
        ForthRetire(std::move(g_dictionary.back().storage));
        ForthRemoveNewest();
      }
    } else {
      m_out << "\n" << token << "\n";
      return FORTH_COMPILE_UNKNOWN;
    }
    return FORTH_COMPILE_OK;
  }

  ForthCode& m_code;
  std::ostream& m_out;
};

int Compile(ForthCode& code, std::istream& in, std::ostream& out) {
  Compiler compiler(code, out);
  std::string line;
  while (ReadLine(in, line)) {
    if (line.empty()) continue;
    int r = compiler.Line(line);
    if (r != FORTH_COMPILE_OK) return r;
  }
  if (g_compiling) return FORTH_COMPILE_UNFINISHED;
  // Top-level code ending inside a structure would run an unpatched branch.
  if (int open = OpenStructure()) return open;
  code.Emit(OP_EXIT);
  return FORTH_COMPILE_OK;
}

// Compiles the named file into code and runs its last top-level code.
int IncludeFile(ForthCode& code, std::string path, std::ostream& out) {
  if (path.find('.') == std::string::npos) path += ".4th";
  std::ifstream file;
  // A file that includes itself would recurse without end: deep nesting fails to open. A
  // folder opens as a stream but is no file.
  struct stat st;
  const bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (g_includeDepth < FORTH_INCLUDE_DEPTH_MAX && !folder) file.open(path);
  if (!file.is_open()) {
    out << "\n" << path << "\n";
    return FORTH_COMPILE_OPEN_FAILED;
  }
  ++g_includeDepth;
  int r = Compile(code, file, out);
  --g_includeDepth;
  if (r != FORTH_COMPILE_OK) return r;
  return RunNow(code, out) ? FORTH_COMPILE_OK : kStopAfterRun;
}

}  // namespace

namespace {
// After a compilation: one that stopped leaves nothing open for the next one to patch or
// finish.
int Ended(int r) {
  if (r != FORTH_COMPILE_OK) ForgetControlStacks();
  if (r != FORTH_COMPILE_OK && r != FORTH_COMPILE_UNFINISHED) g_pendingWord = ForthWord();
  if (r == kStopAfterRun) r = FORTH_COMPILE_OK;
  if (r != FORTH_COMPILE_UNFINISHED) g_compiling = false;
  return r;
}
}  // namespace

int ForthCompileInclude(ForthCode& code, std::string path, std::ostream& out) {
  return Ended(g_compiling ? FORTH_COMPILE_NOT_INSIDE : IncludeFile(code, std::move(path), out));
}

int ForthTakeRunFailure() {
  int r = g_runFailure;
  g_runFailure = 0;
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

ForthWord* ForthFindWord(std::string_view name) { return ForthLookup(name); }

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
  // No digit at all ("E", "-E"): +0, as the standard conversion gives.
  if (token.find_first_of("0123456789") == std::string_view::npos) return true;
  if (!token.empty() && (IsDigit(token[0]) || token[0] == '.')) {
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

int ForthCompile(ForthCode& code, std::istream& in, std::ostream& out) {
  return Ended(Compile(code, in, out));
}
