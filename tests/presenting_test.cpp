// The intro's flips on a real compositor (a headless sway), judged by the compositor's own clock:
// the frame callback that each presented picture asked for comes back with the time of the
// repaint that showed it. The compositor's side is read from libwayland's own log of the
// intro's requests and events (WAYLAND_DEBUG=client), which changes nothing it does.
#include "support/files.h"
#include "support/intro_process.h"
#include "support/wayland_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One picture the intro committed: the compositor's time (ms) of the repaint that showed it.
struct commit {
  long shown_ms = -1;
};

// The commits of the window's surface, from libwayland's log: a frame callback asked for before
// a commit belongs to that commit, and its done event carries the repaint's time.
std::vector<commit> commits_in(const std::string &log) {
  static const std::regex line(R"(^\[\s*\d+\.\d+\]\s+(-> )?wl_(\w+)@(\d+)\.(\w+)\((.*)\)$)");
  std::vector<commit> commits;
  std::map<std::string, std::size_t> waiting; // callback → its commit
  std::string asked;                          // the callback asked for since the last commit
  std::istringstream lines(log);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line))
      continue;
    const bool request = m[1].matched;
    const std::string kind = m[2], id = m[3], what = m[4], arguments = m[5];
    if (request && kind == "surface" && what == "frame") {
      const std::size_t from = arguments.find("wl_callback@");
      if (from != std::string::npos)
        asked = arguments.substr(from + 12);
    } else if (request && kind == "surface" && what == "commit" && !asked.empty()) {
      commits.push_back({});
      waiting[asked] = commits.size() - 1;
      asked.clear();
    } else if (!request && kind == "callback" && what == "done") {
      auto found = waiting.find(id);
      if (found == waiting.end())
        continue;
      commits[found->second].shown_ms = std::stol(arguments);
      waiting.erase(found);
    }
  }
  return commits;
}

// How the commits met the repaints, from `skip` commits on (the start is the window's own).
struct repaint_counts {
  double repaint_ms = 0;      // the median gap between shown commits: one repaint, in whole ms
  double mean_repaint_ms = 0; // the repaints' period over the whole stretch
  int commits = 0;
  int shared = 0;  // shown at the same repaint as the one before: that one never was
  int doubled = 0; // one repaint with no new picture between the two: the earlier shown twice
  int skipped = 0; // more repaints than one between
};

void print_counts(const char *run, const repaint_counts &c) {
  std::printf("%s: repaint %.3f ms, %d shown, %d shared, %d doubled, %d skipped\n", run,
              c.mean_repaint_ms, c.commits, c.shared, c.doubled, c.skipped);
}

repaint_counts count_repaints(const std::vector<commit> &all, std::size_t skip) {
  std::vector<commit> shown;
  for (std::size_t i = skip; i < all.size(); ++i)
    if (all[i].shown_ms >= 0)
      shown.push_back(all[i]);
  repaint_counts counts;
  if (shown.size() < 2)
    return counts;
  std::vector<long> gaps;
  for (std::size_t i = 1; i < shown.size(); ++i)
    gaps.push_back(shown[i].shown_ms - shown[i - 1].shown_ms);
  std::vector<long> sorted = gaps;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  counts.repaint_ms = double(sorted[sorted.size() / 2]);
  counts.commits = int(shown.size());
  long repaints_in_all = 0;
  for (long gap : gaps)
    repaints_in_all += std::lround(double(gap) / counts.repaint_ms);
  counts.mean_repaint_ms = double(shown.back().shown_ms - shown.front().shown_ms) /
                           double(std::max(1L, repaints_in_all));
  for (long gap : gaps) {
    const double repaints = double(gap) / counts.repaint_ms;
    counts.shared += gap == 0;
    counts.doubled += repaints > 1.5 && repaints <= 2.5;
    counts.skipped += repaints > 2.5;
  }
  return counts;
}

// The blanks the intro says it missed (it was not given the processor in time): each leaves a
// repaint with no new picture that is the machine's load, not the pacing.
int missed_blanks(const std::string &stats) {
  const std::size_t at = stats.find(" missed_blanks=");
  return at == std::string::npos ? -1 : std::atoi(stats.c_str() + at + 15);
}

// A small output: the compositor draws in software, and its every repaint is the processor's.
class PresentingOnWayland : public wayland_output_suite<1024, 768, 1> {
protected:
  // The intro at `refresh` Hz for `seconds`, then closed: the commits the log shows, and the
  // intro's own frame statistics in `stats`.
  std::vector<commit> run_intro(int refresh, std::chrono::seconds seconds, std::string &stats) {
    const std::string directory = test_support::make_temporary_directory();
    test_support::write_file(
        directory + "/kavrin.dat",
        test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat"));
    std::vector<std::string> environment = session_->client_environment();
    environment.insert(environment.end(),
                       {"SDL_VIDEODRIVER=wayland", "SDL_AUDIODRIVER=disk",
                        "SDL_DISKAUDIOFILE=" + directory + "/sound.raw", "WAYLAND_DEBUG=client"});
    if (const char *options = std::getenv("ASAN_OPTIONS"))
      environment.push_back(std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0");
    std::vector<commit> commits;
    {
      test_support::intro_process intro(
          directory, environment,
          {"--refresh", std::to_string(refresh), "--frame-stats", directory + "/stats.txt"});
      EXPECT_TRUE(intro.started());
      std::this_thread::sleep_for(seconds);
      // The compositor's close: a keyboard that came and went (wtype's) would leave the seat
      // without a keymap, on which SDL 2.26 crashes as the next run's window gets the focus.
      EXPECT_TRUE(session_->message({"[title=\"Brevantic Intro\"]", "kill"}));
      const test_support::intro_exit ended = intro.wait(30s);
      EXPECT_TRUE(ended.finished);
      EXPECT_EQ(ended.status, 0);
      commits = commits_in(test_support::read_file(directory + "/stderr.txt"));
      stats = test_support::read_file(directory + "/stats.txt");
    }
    test_support::remove_tree(directory);
    return commits;
  }
};

// The first second is the window's own: its configuring and the refresh's measuring.
constexpr std::size_t start_commits = 60;
constexpr auto show_length = 20s;

TEST_F(PresentingOnWayland, EachFlipIsShownAtItsOwnRepaintWhereTheRefreshesMeet) {
  // At the emulated 60 Hz, beside a faster repaint: the show keeps its speed, no flip is lost,
  // and a flip is shown twice only as often as the two rates beat.
  std::string stats;
  const std::vector<commit> at_60 = run_intro(60, show_length, stats);
  EXPECT_NE(stats.find(" pacing=emulated_blanks "), std::string::npos) << stats;
  const repaint_counts beat = count_repaints(at_60, start_commits);
  print_counts("--refresh 60", beat);
  ASSERT_GT(beat.commits, 1000) << "too few presents were shown";
  const double repaint_hz = 1000.0 / beat.mean_repaint_ms;
  const double seconds = beat.commits / 60.0;
  SCOPED_TRACE("the compositor repaints at " + std::to_string(repaint_hz) + " Hz");
  const int missed_at_60 = missed_blanks(stats);
  ASSERT_GE(missed_at_60, 0) << stats;
  EXPECT_EQ(beat.shared, 0);
  // The beat's doubles, the blanks the intro missed, and a quarter more for the repaints a
  // compositor drawing in software makes late.
  EXPECT_LE(beat.doubled + beat.skipped,
            std::max(0.0, repaint_hz - 60) * seconds * 1.25 + 4 + missed_at_60);

  // At an emulated refresh within 1% of the compositor's, each flip is shown at the repaint after
  // the last one's: one a repaint. The whole refresh below the compositor's where it is near
  // enough, so that a show that did not follow the repaints would fall behind them and show
  // flips twice.
  int locked_refresh = int(std::floor(repaint_hz));
  if ((repaint_hz - locked_refresh) * 100 > locked_refresh)
    ++locked_refresh;
  const std::vector<commit> locked = run_intro(locked_refresh, show_length, stats);
  EXPECT_NE(stats.find(" pacing=display_locked "), std::string::npos) << stats;
  const repaint_counts step = count_repaints(locked, start_commits);
  print_counts(("--refresh " + std::to_string(locked_refresh)).c_str(), step);
  ASSERT_GT(step.commits, 1000) << "too few presents were shown";
  const int missed_locked = missed_blanks(stats);
  ASSERT_GE(missed_locked, 0) << stats;
  EXPECT_EQ(step.shared, 0);
  EXPECT_LE(step.doubled + step.skipped, missed_locked);
}

} // namespace
