// A test suite with a Wayland session of its own (a headless sway output of width×height device
// pixels at `scale`), shared by its tests. Its clients reach it as a user's programs do, through
// the session's variables; which of SDL's drivers they use is the test's to say, as a user's.
#pragma once

#include "support/wayland_session.h"

#include <gtest/gtest.h>

template <int width, int height, int scale> class wayland_output_suite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    session_ = new test_support::wayland_session(width, height, scale);
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(session_->running()) << session_->error(); }

  static inline test_support::wayland_session *session_ = nullptr;
};

using wayland_suite = wayland_output_suite<1920, 1080, 1>;
