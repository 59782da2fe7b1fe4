// Fixture of the forms tests: the forms utilities and the GET table started,
// errors recorded instead of halting, a short one-tone bell.
#pragma once

#include "core/errors.h"
#include "forms/gets.h"
#include "textui/textui.h"
#include "testsupport.h"

namespace formstest {

class FormsTest : public qxtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    core::HaltOnError = false;
    textui::SetBell(1000, 1, 25);
  }
};

}  // namespace formstest
