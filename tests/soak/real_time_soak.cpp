// Minutes of the built intro in real time under Xvfb, its music on SDL's disk audio, as a user
// runs it: after the first second of the show no vertical blank of the emulated display passes
// without a flip, resident memory stays the same to the page, and the music that reached the
// sound device is as long as the run that played it.
//   real_time_soak SECONDS
#include "support/files.h"
#include "support/intro_process.h"
#include "support/opening_frames.h"
#include "support/xvfb_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace test_support;

const int refresh_hz = 60;
const double bytes_per_second = 44100.0 * 4;

std::int64_t unix_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The frame statistics' "name=value" pairs.
std::map<std::string, std::string> fields_of(const std::string &line) {
  std::map<std::string, std::string> fields;
  std::istringstream words(line);
  std::string word;
  while (words >> word)
    fields[word.substr(0, word.find('='))] = word.substr(word.find('=') + 1);
  return fields;
}

// Blanks missed from blank `from` on, from the listed gaps "b+n,...".
long long missed_from(const std::string &gaps, long long from) {
  long long missed = 0;
  std::istringstream list(gaps);
  std::string gap;
  while (std::getline(list, gap, ','))
    if (!gap.empty()) {
      long long first = std::stoll(gap.substr(0, gap.find('+')));
      long long count = std::stoll(gap.substr(gap.find('+') + 1));
      for (long long blank = first; blank < first + count; ++blank)
        missed += blank >= from;
    }
  return missed;
}

} // namespace

int main(int argc, char **argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
  xvfb_server server(1024, 768);
  if (server.name().empty()) {
    std::fprintf(stderr, "no X server: %s\n", server.error().c_str());
    return 1;
  }
  const std::string folder = make_temporary_directory(), outside = make_temporary_directory();
  write_file(folder + "/kavrin.dat", read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat"));
  const std::string sound_file = outside + "/sound.raw", stats_file = outside + "/stats.txt";
  std::vector<std::string> environment = {
      "DISPLAY=" + server.name(), "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=disk",
      "SDL_DISKAUDIOFILE=" + sound_file, "BREVANTIC_FRAME_STATS=" + stats_file};
  intro_process intro(folder, environment, {}, outside + "/stderr.txt");
  intro_exit run;
  // The show: the opening's flips, the calibration's second and a little more.
  const int opening_flips = phases_of(platform::pixel_layout::rgb888).last;
  const auto started = std::chrono::steady_clock::now();
  const auto show_begins =
      started + std::chrono::milliseconds(opening_flips * 1000 / refresh_hz) + 2s;
  long least_pages = 0, most_pages = 0;
  for (auto end = started + std::chrono::seconds(seconds);
       std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(1s);
    if (intro.ended(run))
      break;
    // Resident memory from the show's 30th second on: by then every buffer is in use.
    if (std::chrono::steady_clock::now() < show_begins + 30s)
      continue;
    long pages = intro.resident_pages();
    least_pages = least_pages ? std::min(least_pages, pages) : pages;
    most_pages = std::max(most_pages, pages);
  }
  if (run.finished) {
    std::fprintf(stderr, "the intro ended by itself, status %d:\n%s", run.status,
                 run.stderr_text.c_str());
    return 1;
  }
  run_xdotool(server, {"key", "Escape"});
  run = intro.wait(30s);
  const std::int64_t ended_ns = unix_ns();
  if (!run.finished || run.status != 0) {
    std::fprintf(stderr, "no orderly end (status %d):\n%s", run.status, run.stderr_text.c_str());
    return 1;
  }

  std::map<std::string, std::string> stats = fields_of(read_file(stats_file));
  const long long first_blank = std::stoll(stats["first_blank"]);
  // The show's first second: after the opening's flips, the calibration's frames (a little over
  // a second) and one more second.
  const long long counted_from = first_blank + opening_flips + 2 * refresh_hz + refresh_hz / 5;
  const long long missed_in_show = missed_from(stats["missed_at"], counted_from);
  // The music plays from before the first flip to the end of the show.
  const double run_seconds = double(ended_ns - std::stoll(stats["first_flip_unix_ns"])) / 1e9;
  const double music_seconds = double(read_file(sound_file).size()) / bytes_per_second;
  const std::string log = read_file(folder + "/kavrin.log");
  remove_tree(folder);
  remove_tree(outside);

  std::printf("%d s under Xvfb: %s flips, %s blanks missed in all, %lld after the show's first "
              "second\n",
              seconds, stats["flips"].c_str(), stats["missed_blanks"].c_str(), missed_in_show);
  std::printf("resident memory from the show's 30th second: %ld to %ld pages\n", least_pages,
              most_pages);
  std::printf("music %.2f s for %.2f s from the first flip to the end (%+.2f%%)\n", music_seconds,
              run_seconds, 100.0 * (music_seconds - run_seconds) / run_seconds);
  bool passed = true;
  if (missed_in_show != 0) {
    std::printf("FAILED: blanks missed during the show\n");
    passed = false;
  }
  if (most_pages != least_pages) {
    std::printf("FAILED: resident memory moved\n");
    passed = false;
  }
  // SDL's disk audio paces itself in whole milliseconds per buffer of 1024 frames (23 ms for
  // 23.2), so its file runs ahead of the clock by up to 1%.
  if (music_seconds < run_seconds - 0.5 || music_seconds > run_seconds * 1.01 + 0.5) {
    std::printf("FAILED: the music is not as long as the run\n");
    passed = false;
  }
  if (log.find("Sound is on.") == std::string::npos) {
    std::printf("FAILED: the log says no sound:\n%s\n", log.c_str());
    passed = false;
  }
  return passed ? 0 : 1;
}
