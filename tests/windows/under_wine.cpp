#include "windows/under_wine.h"

#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::wait_until;

void UnderWine::SetUpTestSuite() {
  // Wine makes and destroys X windows while the tests look for theirs; a window gone between
  // listing it and reading its name is no failure of the test.
  XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
  server_ = new test_support::xvfb_server(1024, 768);
  wine_ = new test_support::wine_session(*server_);
  booted_ = !server_->name().empty() && wine_->boot();
  if (booted_)
    fs::copy_file(BREVANTIC_SOURCE_DIR "/kavrin.dat", wine_->run_folder() + "/kavrin.dat");
}

void UnderWine::TearDownTestSuite() {
  delete wine_;
  wine_ = nullptr;
  delete server_;
  server_ = nullptr;
}

void UnderWine::SetUp() {
  ASSERT_FALSE(server_->name().empty()) << server_->error();
  ASSERT_TRUE(booted_) << wine_->error();
}

std::string UnderWine::run_until_escape(const std::string &program,
                                        const std::vector<std::string> &settings,
                                        const std::function<bool()> &ready,
                                        const char *waiting_for) {
  // Wine has given the keyboard focus to the intro's window: the key goes there.
  auto escape = [] { EXPECT_TRUE(test_support::run_xdotool(*server_, {"key", "Escape"})); };
  return run_until_ended({program, {}, settings, ready, waiting_for, escape, wine_->run_folder()});
}

std::string UnderWine::run_until_ended(const desktop_run &run) {
  std::string log_path = run.log_folder + "/kavrin.log";
  fs::remove(log_path);
  if (!wine_->start_in_desktop(run.program, 1024, 768, run.settings, run.arguments)) {
    ADD_FAILURE() << "Wine did not start";
    return {};
  }
  test_support::x_client client(*server_);
  bool shown = wait_until([&] { return client.find_window("brevantic - Wine desktop") != 0; }, 60s);
  // Wine draws through Mesa's software renderer: on a busy machine a flip can take a tenth of a
  // second or more, and the opening pumps no messages, so the input waits for the show.
  if (!shown || !wait_until(run.ready, 300s)) {
    ADD_FAILURE() << (shown ? run.waiting_for : "no Wine desktop appeared");
    wine_->stop();
    return {};
  }
  EXPECT_FALSE(fs::exists(log_path)) << "the intro ended before the input that ends it";
  run.end_input();
  EXPECT_TRUE(wait_until(
      [&] { return read_file(log_path).find("End of Logfile") != std::string::npos; }, 300s))
      << "the input did not end the run";
  // The program itself ends too, in its own time.
  EXPECT_TRUE(wine_->wait_for_end(60)) << "the program did not end after its run log";
  wine_->stop();
  return read_file(log_path);
}
