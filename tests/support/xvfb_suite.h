// A test suite with a 1024×768 Xvfb of its own, shared by its tests, which reach it through
// SDL's X11 driver.
#pragma once

#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

class xvfb_suite : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server_ = new test_support::xvfb_server(1024, 768); }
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
