// A fresh engine for each test, and a runner that captures output and the stack.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "forth/ForthCompiler.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"

namespace torven {

struct ForthOutcome {
  int compileCode = 0;
  int vmCode = 0;
  std::string output;
};

class ForthTest : public ::testing::Test {
 protected:
  // A fresh engine (also between the cases of one test).
  void SetUp() override { m_engine = std::make_unique<ForthEngine>(); }
  ForthEngine& E() { return *m_engine; }

  ForthOutcome Run(const std::string& source) {
    std::ostringstream out;
    ForthFileResult r = RunForthSource(E(), source, out);
    return {r.compileCode, r.vmCode, out.str()};
  }
  // The data stack, bottom first.
  std::vector<int> Stack() {
    std::vector<int> cells;
    for (int i = ForthDepth(E()) - 1; i >= 0; --i) cells.push_back(ForthCell(E(), i));
    return cells;
  }
  std::string Tags() {
    std::string tags;
    for (int i = ForthDepth(E()) - 1; i >= 0; --i) tags += static_cast<char>(ForthTag(E(), i));
    return tags;
  }

  std::unique_ptr<ForthEngine> m_engine;
};

}  // namespace torven
