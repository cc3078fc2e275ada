// The words the host layer performs: output, ALLOT, WORDS and the others that reach beyond
// the stacks.
#include <charconv>

#include <algorithm>

#include "forth/ForthEngineState.h"

namespace torven {

namespace forth_engine {

// Performs the words the core loop stops for, one switch case per opcode, and returns a result
// code. Cases that take operands check them first and raise sp only on success, so a failing word
// leaves its operands on the stack. Output goes to the given stream through Write, except for the
// stack dump and the words passed on to the engine's host object, which receive the stream itself.
void Write(std::ostream& out, std::string_view text) { out.write(text.data(), text.size()); }

void WriteInt(std::ostream& out, std::int32_t v) {
  // The longest value, -2147483648, takes 11 characters; to_chars adds no terminator, so the
  // length comes from its end pointer.
  char text[16];
  Write(out, {text, static_cast<std::size_t>(std::to_chars(text, text + 16, v).ptr - text)});
}

int Host(ForthEngine& e, std::uint8_t opcode, std::ostream& out) {
  const int depth = DS0 - e.sp;
  // Neither helper checks depth, so each case does that before using them.
  auto top = [&](int i) -> std::int32_t& { return e.dataCells[e.sp + 1 + i]; };
  auto tag = [&](int i) { return e.dataTags[e.sp + 1 + i]; };
  switch (opcode) {
    case OP_CR:
      Write(out, "\n");
      return FORTH_OK;
    case OP_SPACES: {
      if (depth < 1) return FORTH_HOST_UNDERFLOW;
      // Up to two billion blanks: written in pieces, and stoppable like a loop.
      static const std::string kBlanks(256, ' ');
      // A count of 600 writes 256, 256 and 88 blanks; zero or a negative count writes none. An
      // interrupt returns with the count still on the stack.
      for (std::int32_t left = top(0); left > 0; left -= 256) {
        if (e.interrupt.load(std::memory_order_relaxed)) return FORTH_INTERRUPTED;
        Write(out, std::string_view(kBlanks).substr(0, left < 256 ? left : 256));
      }
      ++e.sp;
      return FORTH_OK;
    }
    case OP_DOT: {
      if (depth < 1) return FORTH_HOST_UNDERFLOW;
      char text[24];
      char* end;
      // A null address fails this test and prints as a plain 0, without the prefix.
      if (tag(0) == FORTH_TAG_ADDRESS && top(0) != 0) {
        text[0] = '0', text[1] = 'x';
        end = std::to_chars(text + 2, text + 24, static_cast<std::uint32_t>(top(0)), 16).ptr;
      } else {
        end = std::to_chars(text, text + 24, top(0)).ptr;
      }
      *end++ = ' ';
      Write(out, {text, static_cast<std::size_t>(end - text)});
      ++e.sp;
      return FORTH_OK;
    }
    case OP_DOTS:
      ForthDumpStack(e, out);
      return FORTH_OK;
    case OP_ALLOT: {
      if (depth < 1) return FORTH_HOST_UNDERFLOW;
      if (tag(0) != FORTH_TAG_INT) return FORTH_WRONG_TAG;
      if (e.dictionary.empty()) return FORTH_HAS_STORAGE;
      // The block goes to the newest word in the dictionary, whichever word is running.
      ForthWord& word = e.dictionary.back();
      std::int32_t n = top(0);
      if (n <= 0) {
        // A data block goes (an address still held elsewhere then names no block, which
        // every access checks); code may be running, so a code block is kept.
        if (word.storage && word.storage.Kind() == ForthBlockKind::Code)
          ForthKeep(e, std::move(word.storage));
        word.storage = ForthStorage();
      } else if (word.storage) {
        // A word holds one block at a time: a count of zero or less must release it before another
        // can be allotted.
        return FORTH_HAS_STORAGE;
      } else {
        // n is positive here, so adding it to the bytes held cannot wrap through a negative value.
        if (n > FORTH_ALLOT_MAX || e.bytesHeld + n > FORTH_MEMORY_MAX) return FORTH_OUT_OF_MEMORY;
        ForthStorage block(e, static_cast<std::uint32_t>(n), ForthBlockKind::Data);
        if (!block) return FORTH_OUT_OF_MEMORY;
        word.storage = std::move(block);
      }
      ++e.sp;
      return FORTH_OK;
    }
    case OP_EMIT: {
      if (depth < 1) return FORTH_HOST_UNDERFLOW;
      // Only the low eight bits count: 321 writes the same character as 65.
      char c = static_cast<char>(top(0) & 0xFF);
      Write(out, {&c, 1});
      ++e.sp;
      return FORTH_OK;
    }
    case OP_FDOT: {
      if (depth < 2) return FORTH_HOST_UNDERFLOW;
      char text[48];
      double d = GetFloat(e.dataCells, e.sp + 1);
      // The limit of 47 keeps one byte free for the blank. Six significant digits turn 3.14159265
      // into 3.14159.
      char* end = std::to_chars(text, text + 47, d, std::chars_format::general, 6).ptr;
      *end++ = ' ';
      Write(out, {text, static_cast<std::size_t>(end - text)});
      e.sp += 2;
      return FORTH_OK;
    }
    case OP_TYPE: {
      if (depth < 2) return FORTH_HOST_UNDERFLOW;
      // The address tag is required even when the count is zero, unlike in ForthHostStack::Text.
      if (tag(0) != FORTH_TAG_INT || tag(1) != FORTH_TAG_ADDRESS) return FORTH_WRONG_TAG;
      std::int32_t n = top(0);
      if (n > 0) {
        const std::uint8_t* p =
            e.memory.Data(static_cast<std::uint32_t>(top(1)), static_cast<std::uint32_t>(n));
        if (!p) return FORTH_ADDRESS_FAULT;
        Write(out, {reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)});
      }
      e.sp += 2;
      return FORTH_OK;
    }
    case OP_WORDS: {
      // Eight to a line in columns as wide as the longest name (within reason) and two
      // blanks: aligned whatever the terminal's tab stops.
      std::size_t width = 0;
      for (const ForthWord& word : e.dictionary) width = std::max(width, word.name.size());
      // A longest name of 10 gives columns of 12; names beyond 24 no longer widen them.
      width = std::min<std::size_t>(width, 24) + 2;
      std::string line;
      for (std::size_t i = 0; i < e.dictionary.size(); ++i) {
        const std::string& name = e.dictionary[i].name;
        // With 10 words, lines end at index 7 and at index 9, so a short last line is still
        // written.
        const bool last = i % 8 == 7 || i + 1 == e.dictionary.size();
        line += name;
        // A name that fills or exceeds its column still gets two blanks, which also keeps the
        // subtraction from wrapping.
        if (!last) line.append(name.size() < width ? width - name.size() : 2, ' ');
        if (last) {
          Write(out, line + "\n");
          line.clear();
        }
      }
      return FORTH_OK;
    }
    case OP_ABORT:
      // Empties the data stack by moving sp alone; the old cells and tags stay until overwritten.
      e.sp = DS0;
      return FORTH_OK;
    case OP_HOSTWORD: {
      // The core loop leaves ip on the opcode that stopped it, so the index is in the two bytes
      // after it, low byte first.
      const unsigned index = e.ip[1] | e.ip[2] << 8;
      if (!e.host || index >= e.hostWords.size()) return FORTH_UNKNOWN_OPCODE;
      // The host's own result code is passed back unchanged, and sp is not touched here.
      return e.host->Perform(e, static_cast<int>(index), out);
    }
  }
  return FORTH_UNKNOWN_OPCODE;
}

}  // namespace forth_engine

}  // namespace torven
