// Tests of the native Windows build under Wine share one Xvfb and one Wine prefix (a prefix
// takes about ten seconds and 700 MB to make), set up once for the suite.
#pragma once

#include "support/files.h"
#include "support/waiting.h"
#include "support/xvfb_server.h"
#include "windows/wine_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class UnderWine : public ::testing::Test {
public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Starts `program` in a 1024×768 virtual desktop with run_folder() as its current folder,
  // waits until `ready` holds, types Escape into the desktop and waits for the run log, then
  // ends the session's Wine. Returns the run log; a failure is reported through gtest.
  std::string run_until_escape(const std::string &program, const std::vector<std::string> &settings,
                               const std::function<bool()> &ready, const char *waiting_for);

  // What a run in the virtual desktop is: the program with its arguments and Wine's settings,
  // what it has done once it is under way, the input that should end it (run through the X
  // server after `ready` holds), and the folder its run log appears in.
  struct desktop_run {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> settings;
    std::function<bool()> ready;
    const char *waiting_for;
    std::function<void()> end_input;
    std::string log_folder;
  };
  // Runs it until the run log is finished, then ends the session's Wine; returns the run log.
  std::string run_until_ended(const desktop_run &run);

protected:
  static inline test_support::xvfb_server *server_ = nullptr;
  static inline test_support::wine_session *wine_ = nullptr;
  static inline bool booted_ = false;
};
