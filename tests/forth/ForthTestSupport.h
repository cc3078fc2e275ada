// A fresh engine for each test, and a runner that captures output and the stack.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "forth/ForthCompiler.h"
#include "forth/ForthFiles.h"
#include "forth/ForthVm.h"

struct ForthOutcome {
  int compileCode = 0;
  int vmCode = 0;
  std::string output;
};

class ForthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForthShutdown();
    g_compiling = false;
    g_ifStack.clear();
    g_beginStack.clear();
    g_whileStack.clear();
    g_forthInterrupt = false;
    ForthInit();
  }
  void TearDown() override { ForthShutdown(); }

  static ForthOutcome Run(const std::string& source) {
    std::ostringstream out;
    ForthFileResult r = RunForthSource(source, out);
    return {r.compileCode, r.vmCode, out.str()};
  }
  // The data stack, bottom first.
  static std::vector<int> Stack() {
    std::vector<int> cells;
    for (int i = ForthDepth() - 1; i >= 0; --i) cells.push_back(ForthCell(i));
    return cells;
  }
  static std::string Tags() {
    std::string tags;
    for (int i = ForthDepth() - 1; i >= 0; --i) tags += static_cast<char>(ForthTag(i));
    return tags;
  }
};
