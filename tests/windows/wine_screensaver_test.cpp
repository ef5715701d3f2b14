// brevantic-intro.scr, x86_64, under Wine as Windows runs a screensaver: /s from another folder
// in a virtual desktop, ended by the input a user gives; /c's box; /p's child in a window that a
// Windows program of the test's makes.
#include "windows/under_wine.h"

#include <cstring>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::run_xdotool;
using test_support::wait_until;

class ScreensaverUnderWine : public UnderWine {
protected:
  // The screensaver installed as the zip unpacks: in a folder of its own with the intro and the
  // music, which is not the folder Windows starts it in (the session's run folder).
  std::string install() {
    std::string folder = wine_->run_folder() + "/installed";
    fs::create_directories(folder);
    auto copy = [&](const std::string &from, const char *name) {
      fs::copy_file(from, folder + "/" + name, fs::copy_options::overwrite_existing);
    };
    copy(WINDOWS_SCREENSAVER_X86_64, "brevantic-intro.scr");
    copy(WINDOWS_EXE_X86_64, "brevantic-intro.exe");
    copy(BREVANTIC_SOURCE_DIR "/kavrin.dat", "kavrin.dat");
    return folder;
  }

  // Runs /s until `end_input` ends it; the run log it leaves in the screensaver's folder.
  std::string run_show(const std::function<void()> &end_input) {
    std::string folder = install();
    fs::remove(wine_->run_folder() + "/kavrin.log");
    // The pointer rests inside the 320×240 display that the intro's mode will make of the
    // desktop, so that every later movement reaches Windows.
    EXPECT_TRUE(run_xdotool(*server_, {"mousemove", "160", "120"}));
    auto music_played = [] {
      std::error_code missing;
      return fs::file_size(wine_->sound_capture(), missing) > 44100 * 4 && !missing;
    };
    fs::remove(wine_->sound_capture());
    std::string log = run_until_ended({folder + "/brevantic-intro.scr",
                                       {"/s"},
                                       {},
                                       music_played,
                                       "the music did not play",
                                       end_input,
                                       folder});
    EXPECT_FALSE(fs::exists(wine_->run_folder() + "/kavrin.log"))
        << "the intro ran in the folder Windows started the screensaver in";
    EXPECT_NE(log.find(" - Soundmode : Sound is on.\r\n"), std::string::npos) << log;
    return log;
  }
};

TEST_F(ScreensaverUnderWine, ShowIgnoresJitterAndEndsInOrderWhenThePointerMoves) {
  run_show([] {
    // A pixel or two of drift is a mouse on a desk, not a user.
    EXPECT_TRUE(run_xdotool(*server_, {"mousemove_relative", "2", "2"}));
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(fs::exists(wine_->run_folder() + "/installed/kavrin.log"))
        << "two pixels of movement ended the show";
    EXPECT_TRUE(run_xdotool(*server_, {"mousemove", "60", "60"}));
  });
}

// Keys and buttons that the intro itself ignores: the screensaver ends the show on them.
TEST_F(ScreensaverUnderWine, ShowEndsInOrderOnAnyKeyOrButton) {
  const std::vector<std::vector<std::string>> inputs = {{"key", "a"}, {"click", "3"}};
  for (const auto &input : inputs) {
    SCOPED_TRACE(input[0] + " " + input[1]);
    std::string log = run_show([&] { EXPECT_TRUE(run_xdotool(*server_, input)); });
    EXPECT_NE(log.find("### End of Logfile ###"), std::string::npos) << log;
  }
}

// Another program's window taking the foreground (a user's program, a message) ends the show in
// order, as losing the focus ends a screensaver: the screensaver sees the foreground go and asks
// for the intro's own end, and the intro also ends on the display it lost.
TEST_F(ScreensaverUnderWine, ShowEndsInOrderWhenAnotherWindowTakesTheForeground) {
  std::string log = run_show([] {
    ASSERT_TRUE(wine_->start_beside("notepad", 1024, 768));
    // Once the show has ended, notepad goes too: the desktop's Wine waits for its last window.
    EXPECT_TRUE(wait_until(
        [] {
          return test_support::read_file(wine_->run_folder() + "/installed/kavrin.log")
                     .find("End of Logfile") != std::string::npos;
        },
        300s))
        << "notepad in the foreground did not end the show";
    std::string output;
    EXPECT_EQ(wine_->run("taskkill", 30, output, {"/f", "/im", "notepad.exe"}), 0) << output;
  });
  EXPECT_NE(log.find("### End of Logfile ###"), std::string::npos) << log;
}

// No argument is what a double click on the file gives.
TEST_F(ScreensaverUnderWine, SettingsShowABoxSayingThereAreNone) {
  std::string folder = install();
  for (const std::vector<std::string> &arguments :
       std::vector<std::vector<std::string>>{{"/c"}, {}}) {
    SCOPED_TRACE(arguments.empty() ? "no argument" : arguments[0]);
    ASSERT_TRUE(
        wine_->start(folder + "/brevantic-intro.scr", arguments, {"WINEDEBUG=-all,trace+msgbox"}));
    test_support::x_client client(*server_);
    EXPECT_TRUE(
        wait_until([&] { return client.find_window("Brevantic Intro Screen Saver") != 0; }, 60s))
        << "no box appeared";
    EXPECT_NE(wine_->wine_output().find("This screen saver has no settings."), std::string::npos)
        << wine_->wine_output();
    wine_->stop();
  }
}

// preview_parent.exe makes the window and checks the child in it from its side, as the owner
// of the window that Windows' settings dialog is.
TEST_F(ScreensaverUnderWine, PreviewIsAPaintedChildCoveringTheWholeClientArea) {
  std::string folder = install();
  for (const char *size : {"152 112", "320 240"}) {
    SCOPED_TRACE(size);
    std::string width(size, std::strchr(size, ' ')), height(std::strchr(size, ' ') + 1);
    std::string output;
    int status =
        wine_->run(WINDOWS_PREVIEW_PARENT_X86_64, 60, output,
                   {test_support::windows_path(folder + "/brevantic-intro.scr"), width, height});
    EXPECT_EQ(status, 0) << output;
  }
}

} // namespace
