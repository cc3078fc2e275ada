// Shows a window at 640 × 480 offscreen and waits until it is exposed.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace torven {

inline ::testing::AssertionResult Shown(QWidget& window) {
  window.resize(640, 480);
  window.show();
  if (QTest::qWaitForWindowExposed(&window)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window was never exposed";
}

}  // namespace torven
