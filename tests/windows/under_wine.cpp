#include "windows/under_wine.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::read_whole_file;
using testing_support::wait_until;

namespace testing_support {

bool wait_until(const std::function<bool()> &ready, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

std::string read_whole_file(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace testing_support

void UnderWine::SetUpTestSuite() {
  server_ = new testing_support::xvfb_server(1024, 768);
  wine_ = new testing_support::wine_session(*server_);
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
  std::string log_path = wine_->run_folder() + "/kavrin.log";
  fs::remove(log_path);
  if (!wine_->start_in_desktop(program, 1024, 768, settings)) {
    ADD_FAILURE() << "Wine did not start";
    return {};
  }
  testing_support::x_client client(*server_);
  unsigned long desktop = 0;
  bool shown = wait_until(
      [&] { return (desktop = client.find_window("brevantic - Wine desktop")) != 0; }, 60s);
  if (!shown || !wait_until(ready, 90s)) {
    ADD_FAILURE() << (shown ? waiting_for : "no Wine desktop appeared");
    wine_->stop();
    return {};
  }
  EXPECT_FALSE(fs::exists(log_path)) << "the intro ended before Escape";
  client.focus(desktop);
  EXPECT_TRUE(testing_support::run_xdotool(*server_, {"key", "Escape"}));
  EXPECT_TRUE(wait_until(
      [&] { return read_whole_file(log_path).find("End of Logfile") != std::string::npos; }, 30s))
      << "Escape did not end the run";
  wine_->stop();
  return read_whole_file(log_path);
}
