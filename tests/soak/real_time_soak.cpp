// Minutes of the built intro in real time under Xvfb, its music on SDL's disk audio, as a user
// runs it: after the first second of the show no vertical blank of the emulated display passes
// without a flip while the machine lets programs run on time, resident memory stays the same to
// the page, and the intro keeps its sound device fed for the whole run.
//   real_time_soak SECONDS
//
// Two things the intro does not govern are measured beside it, so that the run is judged on what
// is its own:
// - A virtual machine's processors are sometimes held by its host for tens of milliseconds;
//   nothing can flip through that. A sleeper pinned to each processor the intro may run on (its
//   CPU set), at real-time priority so that no program of the machine delays it, wakes every
//   millisecond and notes each wake 4 ms late or more. Without that priority the intro's own
//   threads could delay it, so the run cannot be judged and fails. A blank the intro missed within
//   a blank of such a stall is the machine's. So is one in whose blank the intro waited for the
//   disk to read back a page of its own that the system had taken (a major page fault), and one
//   in whose blank the display stack (the intro's threads, the software renderer's among them, and
//   the X server's) waited 4 ms or more for a processor at the same time as a processor of the
//   intro's set stood idle: the system then had a free processor and work ready, and did not bring
//   them together. Both from the kernel's own counts, sampled every 2 ms; the wait and the idle
//   time must overlap within the same samples, so that the intro's own threads crowding the
//   processors and then idling, a slow frame of its own, excuse nothing. Every other missed blank
//   fails the run, those beyond the gaps the intro lists included.
// - SDL's disk audio is no clock: it sleeps 23 ms for each 1024-frame buffer (23.2 ms of sound)
//   and then mixes and writes it, so its file runs ahead of or behind the wall clock by a
//   fraction of a percent that depends on the machine. A second disk device in this process,
//   mixing the same module through the same player, shows that pace; the intro's music must be
//   as long as its run at that pace.
#include "host/sdl/sdl_host.h"
#include "music/music.h"
#include "support/files.h"
#include "support/intro_process.h"
#include "support/opening_frames.h"
#include "support/waited_beside_idle.h"
#include "support/xvfb_server.h"
#include "xm_player.h"

#include <mmsystem.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace test_support;

const int refresh_hz = 60;
const std::int64_t blank_ns = 1'000'000'000 / refresh_hz;
// A processor held, or a display stack kept waiting, this long or more is noted: a quarter of a
// blank, more than the intro's frame can spare.
const std::int64_t noted_ns = 4'000'000;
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

// A moment the machine held a processor: a sleeper woke `late_ns` after its blank, at `woke_ns`.
struct stall {
  std::int64_t woke_ns;
  std::int64_t late_ns;
};

// The processors a process may run on.
std::vector<int> processors_of(pid_t pid) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::vector<int> cpus;
  if (sched_getaffinity(pid, sizeof allowed, &allowed) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &allowed))
        cpus.push_back(cpu);
  return cpus;
}

// One sleeper per processor of `cpus`, each pinned to its own.
class stall_watch {
public:
  explicit stall_watch(const std::vector<int> &cpus) {
    for (int cpu : cpus)
      sleepers_.emplace_back(&stall_watch::watch, this, cpu);
  }
  ~stall_watch() { stop(); }

  void stop() {
    stopping_ = true;
    for (std::thread &sleeper : sleepers_)
      if (sleeper.joinable())
        sleeper.join();
  }
  // Once stopped.
  const std::vector<stall> &stalls() const { return stalls_; }
  int processors() const { return int(sleepers_.size()); }
  bool ahead_of_others() const { return !ordinary_; }

private:
  void watch(int cpu) {
    cpu_set_t own;
    CPU_ZERO(&own);
    CPU_SET(cpu, &own);
    pthread_setaffinity_np(pthread_self(), sizeof own, &own);
    // Ahead of every ordinary thread, the intro's own included, so that only the machine delays
    // it. Without the right to (an ordinary user), the intro's threads may delay it too, and
    // what it sees cannot tell the machine's holds from the intro's own load.
    sched_param priority{};
    priority.sched_priority = 1;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) != 0)
      ordinary_ = true;
    // Waking every millisecond, it sees any hold long enough to cost a blank.
    const std::chrono::nanoseconds tick = 1ms, noted(noted_ns);
    std::vector<stall> seen;
    for (auto next = std::chrono::steady_clock::now() + tick; !stopping_; next += tick) {
      std::this_thread::sleep_until(next);
      const auto now = std::chrono::steady_clock::now();
      if (now - next >= noted)
        seen.push_back(
            {unix_ns(), std::chrono::duration_cast<std::chrono::nanoseconds>(now - next).count()});
      if (now - next > tick) // on from now, not through every tick the hold covered
        next = now;
    }
    std::lock_guard<std::mutex> held(lock_);
    stalls_.insert(stalls_.end(), seen.begin(), seen.end());
  }

  std::atomic<bool> stopping_{false};
  std::atomic<bool> ordinary_{false};
  std::vector<std::thread> sleepers_;
  std::mutex lock_;
  std::vector<stall> stalls_;
};

// The display stack (the intro's threads, the renderer's among them, and the X server's) at one
// moment: the longest wait of one of its threads and the longest idle time of one processor since
// the sample before, and the intro's major page faults so far.
struct stack_sample {
  std::int64_t at_ns;
  test_support::stack_interval since_before;
  long long major_faults;
};

// Samples the display stack every 2 ms from the kernel's own counts: each thread's time waiting
// to run (/proc/PID/task/TID/schedstat), the time idle of each processor of `cpus` (cpuidle,
// microseconds) and the major page faults of the first process of `pids` (the intro).
class stack_watch {
public:
  stack_watch(std::vector<int> pids, const std::vector<int> &cpus) : pids_(std::move(pids)) {
    for (int cpu : cpus) {
      std::vector<std::string> states;
      for (int state = 0;; ++state) {
        const std::string path = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) +
                                 "/cpuidle/state" + std::to_string(state) + "/time";
        if (::access(path.c_str(), R_OK) != 0)
          break;
        states.push_back(path);
      }
      if (!states.empty())
        idle_files_.push_back(states);
    }
    sampler_ = std::thread(&stack_watch::watch, this);
  }
  ~stack_watch() { stop(); }

  void stop() {
    stopping_ = true;
    if (sampler_.joinable())
      sampler_.join();
  }
  bool sees_idle_time() const { return !idle_files_.empty(); }
  // The processor time the sampling took, once stopped.
  std::int64_t own_cpu_ns() const { return own_cpu_ns_; }
  // Once stopped.
  const std::vector<stack_sample> &samples() const { return samples_; }

private:
  // The start of a small file, ended by a NUL, in `text`; false when it cannot be read or is
  // empty. Read without a stream, as it runs hundreds of times a second.
  template <std::size_t size> static bool read_start(const std::string &path, char (&text)[size]) {
    const int file = ::open(path.c_str(), O_RDONLY);
    if (file < 0)
      return false;
    const ssize_t got = ::read(file, text, size - 1);
    ::close(file);
    if (got <= 0)
      return false;
    text[got] = '\0';
    return true;
  }

  // Field `field` (from 0) of a file of numbers; 0 if there is none.
  static std::int64_t number_in(const std::string &path, int field) {
    char text[128];
    if (!read_start(path, text))
      return 0;
    char *at = text;
    std::int64_t value = 0;
    for (int i = 0; i <= field; ++i) {
      char *end = at;
      value = std::strtoll(at, &end, 10);
      if (end == at)
        return 0;
      at = end;
    }
    return value;
  }

  // The major page faults of process `pid` so far (/proc/PID/stat, field 12); 0 once it is gone.
  static long long major_faults_of(int pid) {
    char text[1024];
    if (!read_start("/proc/" + std::to_string(pid) + "/stat", text))
      return 0;
    // The command's name, field 2, is in parentheses and may hold spaces: fields count from the
    // last parenthesis, the state (field 3) first.
    const char *at = std::strrchr(text, ')');
    for (int field = 3; at && field <= 12; ++field)
      at = std::strchr(at + 1, ' ');
    return at ? std::atoll(at + 1) : 0;
  }

  void watch() {
    // Threads come and go; a thread's wait counts from the first sample that saw it.
    std::map<int, std::int64_t> last_waited; // by thread id, unique across processes
    std::vector<std::int64_t> last_idle_us(idle_files_.size(), -1);
    std::int64_t last_began_ns = 0;
    while (!stopping_) {
      // Each count is read at its own moment: the interval runs from the start of the reading
      // before to the end of this one, so that every count's own growth lies within it.
      const std::int64_t began_ns = unix_ns();
      test_support::stack_interval interval;
      std::map<int, std::int64_t> now_waited;
      for (int pid : pids_) {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR *list = opendir(tasks.c_str());
        if (!list)
          continue;
        while (dirent *task = readdir(list)) {
          const int id = std::atoi(task->d_name);
          if (id <= 0)
            continue;
          const std::int64_t waited = number_in(tasks + "/" + task->d_name + "/schedstat", 1);
          auto last = last_waited.find(id);
          if (last != last_waited.end())
            interval.longest_thread_wait_ns =
                std::max(interval.longest_thread_wait_ns, waited - last->second);
          now_waited[id] = waited;
        }
        closedir(list);
      }
      last_waited.swap(now_waited);
      for (std::size_t cpu = 0; cpu < idle_files_.size(); ++cpu) {
        std::int64_t idle_us = 0;
        for (const std::string &path : idle_files_[cpu])
          idle_us += number_in(path, 0);
        if (last_idle_us[cpu] >= 0)
          interval.longest_processor_idle_ns =
              std::max(interval.longest_processor_idle_ns, (idle_us - last_idle_us[cpu]) * 1000);
        last_idle_us[cpu] = idle_us;
      }
      const std::int64_t at_ns = unix_ns();
      interval.length_ns = last_began_ns ? at_ns - last_began_ns : 0;
      last_began_ns = began_ns;
      samples_.push_back({at_ns, interval, major_faults_of(pids_.front())});
      std::this_thread::sleep_for(2ms);
    }
    timespec own{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own);
    own_cpu_ns_ = std::int64_t(own.tv_sec) * 1'000'000'000 + own.tv_nsec;
  }

  std::vector<int> pids_;
  std::vector<std::vector<std::string>> idle_files_; // each processor's idle states
  std::atomic<bool> stopping_{false};
  std::vector<stack_sample> samples_;
  std::int64_t own_cpu_ns_ = 0;
  std::thread sampler_;
};

// The samples around the blank before moment `at_ns`: the last one before it began and the first
// one after it ended; {nullptr, nullptr} without samples there.
std::pair<const stack_sample *, const stack_sample *>
samples_around_blank(const std::vector<stack_sample> &samples, std::int64_t at_ns) {
  auto after = std::lower_bound(
      samples.begin(), samples.end(), at_ns,
      [](const stack_sample &sample, std::int64_t at) { return sample.at_ns < at; });
  auto before = std::upper_bound(
      samples.begin(), samples.end(), at_ns - blank_ns,
      [](std::int64_t at, const stack_sample &sample) { return at < sample.at_ns; });
  if (after == samples.end() || before == samples.begin())
    return {nullptr, nullptr};
  --before;
  return {&*before, &*after};
}

// The samples' intervals that cover the blank before `at_ns`; none without samples there.
std::vector<test_support::stack_interval>
intervals_over_blank(const std::vector<stack_sample> &samples, std::int64_t at_ns) {
  const auto [before, after] = samples_around_blank(samples, at_ns);
  std::vector<test_support::stack_interval> intervals;
  if (before)
    for (const stack_sample *sample = before + 1; sample <= after; ++sample)
      intervals.push_back(sample->since_before);
  return intervals;
}

// Whether the display stack waited 4 ms or more for a processor over the blank before `at_ns`
// while a processor stood idle: the frame's work was ready and a processor free, and the system
// did not put the one on the other.
bool waited_beside_idle_processor(const stack_watch &stack, std::int64_t at_ns) {
  return stack.sees_idle_time() &&
         test_support::waited_beside_idle(intervals_over_blank(stack.samples(), at_ns), noted_ns);
}

// Whether the intro waited for the disk to give back a page of its own in the blank before
// `at_ns`. The kernel counts the fault once the page is back: a wait that began in that blank is
// counted up to two blanks after it.
bool read_a_page_back(const std::vector<stack_sample> &samples, std::int64_t at_ns) {
  const stack_sample *before = samples_around_blank(samples, at_ns).first;
  const stack_sample *after = samples_around_blank(samples, at_ns + 2 * blank_ns).second;
  return before && after && after->major_faults > before->major_faults;
}

// Whether blank moment `at_ns` fell within a blank of a stall the sleepers saw.
bool during_stall(const std::vector<stall> &stalls, std::int64_t at_ns) {
  for (const stall &held : stalls)
    if (at_ns >= held.woke_ns - held.late_ns - blank_ns && at_ns <= held.woke_ns + blank_ns)
      return true;
  return false;
}

// The display stack's wait beside an idle processor over the blank before `at_ns`, for a report.
std::string stack_over_blank_text(const std::vector<stack_sample> &samples, std::int64_t at_ns) {
  std::int64_t beside_idle_ns = 0;
  for (const test_support::stack_interval &interval : intervals_over_blank(samples, at_ns))
    beside_idle_ns += test_support::waited_beside_idle_ns(interval);
  char text[128];
  std::snprintf(text, sizeof text,
                "over the blank before it the display stack waited %.1f ms for a processor while "
                "one stood idle",
                double(beside_idle_ns) / 1e6);
  return text;
}

// The stall nearest `at_ns`, for a report: how long and how far off.
std::string nearest_stall(const std::vector<stall> &stalls, std::int64_t at_ns) {
  const stall *nearest = nullptr;
  for (const stall &held : stalls)
    if (!nearest || std::llabs(held.woke_ns - at_ns) < std::llabs(nearest->woke_ns - at_ns))
      nearest = &held;
  if (!nearest)
    return "no stall seen";
  char text[96];
  std::snprintf(text, sizeof text, "the nearest stall %.1f ms long ending %+.1f ms from it",
                double(nearest->late_ns) / 1e6, double(nearest->woke_ns - at_ns) / 1e6);
  return text;
}

// The blanks of the listed gaps "b+n,...": those from blank `from` on, and how many before it.
struct listed_misses {
  std::vector<long long> from;
  long long before = 0;
};

listed_misses missed_blanks(const std::string &gaps, long long from) {
  listed_misses missed;
  std::istringstream list(gaps);
  std::string gap;
  while (std::getline(list, gap, ','))
    if (!gap.empty()) {
      long long first = std::stoll(gap.substr(0, gap.find('+')));
      long long count = std::stoll(gap.substr(gap.find('+') + 1));
      for (long long blank = first; blank < first + count; ++blank)
        if (blank >= from)
          missed.from.push_back(blank);
        else
          ++missed.before;
    }
  return missed;
}

long long file_size(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : 0;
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
  const std::string module = std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat";
  write_file(folder + "/kavrin.dat", read_file(module));
  const std::string sound_file = outside + "/sound.raw", stats_file = outside + "/stats.txt";

  // The disk device's own pace: the same module through the same player, in this process.
  const std::string pace_file = outside + "/pace.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", pace_file.c_str(), 1);
  platform::sdl_host pace_host(platform::sdl_host_settings{});
  platform::set_current_host(&pace_host);
  xm_set_file_callbacks(music_file_open, music_file_close, music_file_read, music_file_seek,
                        music_file_tell);
  xm_song pace_song = nullptr;
  if (!xm_init_output(44100, 0) || !(pace_song = xm_load_song(module.c_str(), nullptr))) {
    std::fprintf(stderr, "no disk audio device in the test itself\n");
    return 1;
  }
  xm_play(pace_song);

  std::vector<std::string> environment = {"DISPLAY=" + server.name(), "WAYLAND_DISPLAY",
                                          "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound_file,
                                          "BREVANTIC_FRAME_STATS=" + stats_file};
  intro_process intro(folder, environment, {}, outside + "/stderr.txt");
  const std::vector<int> intro_cpus = processors_of(intro.pid());
  stall_watch watch(intro_cpus);
  stack_watch stack({intro.pid(), server.pid()}, intro_cpus);
  intro_exit run;
  // The show: the opening's flips, the calibration's second and a little more.
  const int opening_flips = phases_of(platform::pixel_layout::rgb888).last;
  const auto started = std::chrono::steady_clock::now();
  const auto show_begins =
      started + std::chrono::milliseconds(opening_flips * 1000 / refresh_hz) + 2s;
  long least_pages = 0, most_pages = 0;
  // Both devices' files over the same stretch of the show, from its 30th second to the end.
  long long pace_bytes_from = -1, music_bytes_from = 0;
  std::int64_t pace_from_ns = 0;
  for (auto end = started + std::chrono::seconds(seconds);
       std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(1s);
    if (intro.ended(run))
      break;
    // Resident memory from the show's 30th second on: by then every buffer is in use.
    if (std::chrono::steady_clock::now() < show_begins + 30s)
      continue;
    if (pace_bytes_from < 0) {
      pace_bytes_from = file_size(pace_file);
      music_bytes_from = file_size(sound_file);
      pace_from_ns = unix_ns();
    }
    long pages = intro.resident_pages();
    least_pages = least_pages ? std::min(least_pages, pages) : pages;
    most_pages = std::max(most_pages, pages);
  }
  const double stretch_seconds = double(unix_ns() - pace_from_ns) / 1e9;
  const double paced_in_stretch = double(file_size(pace_file) - pace_bytes_from) / bytes_per_second;
  const double music_in_stretch =
      double(file_size(sound_file) - music_bytes_from) / bytes_per_second;
  const double pace = paced_in_stretch / stretch_seconds;
  if (run.finished) {
    std::fprintf(stderr, "the intro ended by itself, status %d:\n%s", run.status,
                 run.stderr_text.c_str());
    return 1;
  }
  run_xdotool(server, {"key", "Escape"});
  run = intro.wait(30s);
  const std::int64_t ended_ns = unix_ns();
  watch.stop();
  stack.stop();
  xm_free_song(pace_song);
  xm_close_output();
  if (!run.finished || run.status != 0) {
    std::fprintf(stderr, "no orderly end (status %d):\n%s", run.status, run.stderr_text.c_str());
    return 1;
  }

  std::map<std::string, std::string> stats = fields_of(read_file(stats_file));
  const long long first_blank = std::stoll(stats["first_blank"]);
  const std::int64_t first_flip_ns = std::stoll(stats["first_flip_unix_ns"]);
  // The show's first second: after the opening's flips, the calibration's frames (a little over
  // a second) and one more second.
  const long long counted_from = first_blank + opening_flips + 2 * refresh_hz + refresh_hz / 5;
  const listed_misses listed = missed_blanks(stats["missed_at"], counted_from);
  const std::vector<long long> &missed = listed.from;
  // The intro lists only its first gaps; every blank missed in the show counts, listed or not.
  const long long missed_in_show = std::stoll(stats["missed_blanks"]) - listed.before;
  long long missed_in_stalls = 0, missed_on_page_reads = 0, missed_beside_idle = 0;
  std::string unexplained;
  for (long long blank : missed) {
    const std::int64_t at_ns = first_flip_ns + (blank - first_blank) * 1'000'000'000 / refresh_hz;
    if (during_stall(watch.stalls(), at_ns))
      ++missed_in_stalls;
    else if (read_a_page_back(stack.samples(), at_ns))
      ++missed_on_page_reads;
    else if (waited_beside_idle_processor(stack, at_ns))
      ++missed_beside_idle;
    else
      unexplained += " " + std::to_string(blank) + " (" +
                     std::to_string(double(at_ns - first_flip_ns) / 1e9) + " s, " +
                     nearest_stall(watch.stalls(), at_ns) + ", " +
                     stack_over_blank_text(stack.samples(), at_ns) + ")";
  }
  std::size_t page_reads = 0; // samples over which the intro's major page faults grew
  for (std::size_t i = 1; i < stack.samples().size(); ++i)
    page_reads += stack.samples()[i].major_faults > stack.samples()[i - 1].major_faults;
  std::int64_t longest_stall_ns = 0;
  for (const stall &held : watch.stalls())
    longest_stall_ns = std::max(longest_stall_ns, held.late_ns);
  // The music plays from before the first flip to the end of the show.
  const double run_seconds = double(ended_ns - first_flip_ns) / 1e9;
  const double music_seconds = double(file_size(sound_file)) / bytes_per_second;
  const double paced_seconds = run_seconds * pace;
  const std::string log = read_file(folder + "/kavrin.log");
  remove_tree(folder);
  remove_tree(outside);

  std::printf("%d s under Xvfb: %s flips, %s blanks missed in all, %lld after the show's first "
              "second (%zu of them listed), %lld while the machine held a processor\n",
              seconds, stats["flips"].c_str(), stats["missed_blanks"].c_str(), missed_in_show,
              missed.size(), missed_in_stalls);
  std::printf("%lld missed while the intro waited for the disk to give back a page of its own "
              "(%zu moments with such a wait)\n",
              missed_on_page_reads, page_reads);
  std::printf("%lld missed while the display stack waited 4 ms or more for a processor while a "
              "processor stood idle (%zu samples in %.1f s of processor time%s)\n",
              missed_beside_idle, stack.samples().size(), double(stack.own_cpu_ns()) / 1e9,
              stack.sees_idle_time() ? "" : "; no idle times here");
  std::printf("the machine held a processor %zu times (4 ms or more; the longest "
              "%.1f ms) on the intro's %d processors%s\n",
              watch.stalls().size(), double(longest_stall_ns) / 1e6, watch.processors(),
              watch.ahead_of_others() ? "" : " (sleepers at ordinary priority)");
  std::printf("resident memory from the show's 30th second: %ld to %ld pages\n", least_pages,
              most_pages);
  std::printf("disk audio's pace: %.4f s of sound a second\n", pace);
  std::printf("over %.2f s of the show: the intro's music %.2f s, the pace device's %.2f s "
              "(%+.2f s)\n",
              stretch_seconds, music_in_stretch, paced_in_stretch,
              music_in_stretch - paced_in_stretch);
  std::printf("the whole run: music %.2f s for %.2f s from the first flip to the end, %.2f s at "
              "the device's pace (%+.2f s)\n",
              music_seconds, run_seconds, paced_seconds, music_seconds - paced_seconds);
  bool passed = true;
  if (!watch.ahead_of_others()) {
    std::printf("FAILED: cannot judge the missed blanks: the sleepers could not run at real-time "
                "priority (SCHED_FIFO needs root, CAP_SYS_NICE or an rtprio limit)\n");
    passed = false;
  } else if (missed_in_show != missed_in_stalls + missed_on_page_reads + missed_beside_idle) {
    std::printf("FAILED: %lld blanks missed during the show while the machine ran programs on "
                "time:%s%s\n",
                missed_in_show - missed_in_stalls - missed_on_page_reads - missed_beside_idle,
                unexplained.c_str(),
                missed_in_show > static_cast<long long>(missed.size())
                    ? " and those past the listed gaps"
                    : "");
    passed = false;
  }
  if (most_pages != least_pages) {
    std::printf("FAILED: resident memory moved\n");
    passed = false;
  }
  // Over the same stretch the two devices run at one pace, but for what their mixes cost, which
  // differs with where each is in the song: a quarter of a second. Over the whole run the music
  // also starts a little before the first flip and stops a little before the process ends.
  if (std::abs(music_in_stretch - paced_in_stretch) > 0.25 ||
      std::abs(music_seconds - paced_seconds) > 1.0) {
    std::printf("FAILED: the music is not as long as the run\n");
    passed = false;
  }
  if (log.find("Sound is on.") == std::string::npos) {
    std::printf("FAILED: the log says no sound:\n%s\n", log.c_str());
    passed = false;
  }
  return passed ? 0 : 1;
}
