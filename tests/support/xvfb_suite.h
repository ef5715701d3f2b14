// A test suite with an Xvfb of its own (1024×768 unless it names another size), shared by its
// tests, which reach it through SDL's X11 driver.
#pragma once

#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

template <int width, int height> class xvfb_screen_suite : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server_ = new test_support::xvfb_server(width, height); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(server_->name().empty()) << server_->error();
    setenv("DISPLAY", server_->name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  static inline test_support::xvfb_server *server_ = nullptr;
};

using xvfb_suite = xvfb_screen_suite<1024, 768>;
// A 1080p monitor's screen, where the whole multiple leaves a border all round.
using xvfb_1080p_suite = xvfb_screen_suite<1920, 1080>;
