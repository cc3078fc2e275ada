// Checked access to the data stack for the words a host performs: operands are read first
// and taken only when the word succeeds, results pushed at the end.
#pragma once

#include <cstdint>
#include <string>

#include "forth/ForthVm.h"

namespace torven {

class ForthHostStack {
 public:
  explicit ForthHostStack(ForthEngine& engine) : m_engine(engine) {}

  // FORTH_OK when the stack holds cells cells, else FORTH_HOST_UNDERFLOW.
  int Need(int cells) const;
  // Cell i from the top (0 = top) as an integer; FORTH_WRONG_TAG for an address or a float.
  int Int(int i, std::int32_t& value) const;
  // The float in cells i and i + 1 from the top.
  int Float(int i, double& value) const;
  // The text of an "addr u" pair whose count is cell i: its bytes, checked against the
  // engine's blocks (FORTH_ADDRESS_FAULT), at most maxLength of them (else tooLong, the
  // host's code for a count it cannot use).
  int Text(int i, std::string& text, std::size_t maxLength, int tooLong) const;
  // Whether cells more cells fit on the stack.
  bool Room(int cells) const { return m_engine.sp >= cells - 1; }
  void Drop(int cells);
  int PushInt(std::int32_t value);
  int PushAddress(std::uint32_t address);
  // The text in a block of its own, kept until the outermost run ends: pushes addr u.
  int PushText(const std::string& text);

 private:
  ForthEngine& m_engine;
};

}  // namespace torven
