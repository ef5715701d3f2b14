#include "support/whole_run.h"

#include "support/child_process.h"

#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The observations as a small binary record, written by the child and read by the parent. One
// description of the record serves both ways: `describe` walks every field with an archive
// that either writes it or reads it back.
template <typename Archive, typename T> void describe(Archive &archive, T &value);
template <typename Archive> void describe(Archive &archive, test_support::observed_frame &f);
template <typename Archive>
void describe(Archive &archive, test_support::observed_message_box &box);

struct writer {
  std::ofstream out;
  void number(std::uint64_t v) { out.write(reinterpret_cast<const char *>(&v), sizeof v); }
  template <typename T> void field(T &value) {
    if constexpr (std::is_same_v<T, std::string>) {
      number(value.size());
      out.write(value.data(), std::streamsize(value.size()));
    } else {
      number(std::uint64_t(value));
    }
  }
  template <typename T> void field(std::vector<T> &values) {
    number(values.size());
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
      out.write(reinterpret_cast<const char *>(values.data()),
                std::streamsize(values.size() * sizeof(T)));
    else
      for (std::size_t i = 0; i < values.size(); ++i) {
        T value = values[i];
        describe(*this, value);
      }
  }
};

struct reader {
  std::ifstream in;
  std::uint64_t number() {
    std::uint64_t v = 0;
    in.read(reinterpret_cast<char *>(&v), sizeof v);
    return v;
  }
  template <typename T> void field(T &value) {
    if constexpr (std::is_same_v<T, std::string>) {
      value.assign(std::size_t(number()), '\0');
      in.read(value.data(), std::streamsize(value.size()));
    } else {
      value = T(number());
    }
  }
  template <typename T> void field(std::vector<T> &values) {
    std::size_t count = std::size_t(number());
    // A cut record (a child that died while writing) must not ask for more than it holds.
    if (!in || count > (std::size_t(1) << 32))
      count = 0;
    values.resize(count);
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
      in.read(reinterpret_cast<char *>(values.data()), std::streamsize(count * sizeof(T)));
    else
      for (std::size_t i = 0; i < count; ++i) {
        T value{};
        describe(*this, value);
        values[i] = value;
      }
  }
};

// Every field of the observations, once.
template <typename Archive, typename T> void describe(Archive &archive, T &value) {
  archive.field(value);
}

template <typename Archive> void describe(Archive &archive, test_support::observed_frame &f) {
  archive.field(f.flip);
  archive.field(f.clock);
  archive.field(f.hash);
  archive.field(f.layout);
  archive.field(f.pixels);
}

template <typename Archive>
void describe(Archive &archive, test_support::observed_message_box &box) {
  archive.field(box.caption);
  archive.field(box.text);
  archive.field(box.cursor_visible);
  archive.field(box.display_taken);
}

template <typename Archive>
void describe(Archive &archive, test_support::test_host_observations &o) {
  archive.field(o.frames);
  archive.field(o.message_boxes);
  archive.field(o.debug_output);
  archive.field(o.cursor_changes);
  archive.field(o.display_events);
  archive.field(o.window_events);
  archive.field(o.flips);
  archive.field(o.peeks);
  archive.field(o.audio_open);
  archive.field(o.mixed_frames);
  archive.field(o.sound);
}

void save(const test_support::test_host_observations &o, const std::string &path) {
  writer w{std::ofstream(path, std::ios::binary)};
  test_support::test_host_observations copy = o;
  describe(w, copy);
}

test_support::test_host_observations load(const std::string &path) {
  test_support::test_host_observations o;
  reader r{std::ifstream(path, std::ios::binary)};
  if (r.in)
    describe(r, o);
  return o;
}

// The child's host, once prepare_child has made it.
test_support::test_host *g_child_host = nullptr;

// Makes the run's folder and its files: a whole run's, or a sweep copy's own.
void fill_directory(const std::string &directory, const whole_run_options &options) {
  for (const std::string &name : options.directories)
    std::filesystem::create_directories(directory + "/" + name);
  for (const auto &[name, bytes] : options.files)
    std::ofstream(directory + "/" + name, std::ios::binary) << bytes;
}

void redirect_stderr(const std::string &path) {
  int err = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err >= 0) {
    ::dup2(err, 2);
    ::close(err);
  }
}

// The child's surroundings before WinMain: stderr to its record, the working folder, the
// resource table and the test host. Returns a non-zero exit status when it cannot set them up.
int prepare_child(const test_support::test_host_settings &settings,
                  const whole_run_options &options, const std::string &directory,
                  const std::string &record_directory) {
  redirect_stderr(record_directory + "/stderr.txt");
  // Root writes into read-only folders; a read-only run drops to an unprivileged user so the
  // folder refuses the intro as it would refuse a user.
  if (options.read_only_directory && ::geteuid() == 0 &&
      (::setgid(65534) != 0 || ::setuid(65534) != 0))
    return 102;
  if (::chdir(directory.c_str()) != 0)
    return 101;

  static std::vector<platform::resource> table;
  if (options.embedded_resources)
    table.assign(platform::embedded_resources,
                 platform::embedded_resources + platform::embedded_resource_count);
  else
    table = options.resources;
  std::erase_if(table, [&](const platform::resource &r) {
    for (const std::string &name : options.drop_resources)
      if (strcasecmp(name.c_str(), r.name) == 0)
        return true;
    return false;
  });
  platform::set_resources(table.data(), table.size());

  test_support::test_host_settings scripted = settings;
  if (options.end_show_at_step > 0)
    scripted.input.push_back(
        {platform::scripted_input::at_peek, options.end_show_at_step, WM_KEYDOWN, VK_ESCAPE, 0});
  static test_support::test_host host(scripted);
  platform::set_current_host(&host);
  g_child_host = &host;
  return 0;
}

const test_support::test_host &child_host() { return *g_child_host; }

int run_winmain() {
  char command_line[] = "";
  return WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOWDEFAULT);
}

// The child: the intro on the test host in `directory`; WinMain's result is its exit status.
int run_child(const test_support::test_host_settings &settings, const whole_run_options &options,
              const std::string &directory, const std::string &record_directory) {
  if (int refused = prepare_child(settings, options, directory, record_directory))
    return refused;
  int result = run_winmain();
  save(child_host().observations(), record_directory + "/observed.bin");
  return result;
}

// What a whole run left: the observations, stderr and the run log.
void read_back(whole_run_result &result, const std::string &record_directory) {
  result.observed = load(record_directory + "/observed.bin");
  result.stderr_text = read_file(record_directory + "/stderr.txt");
  std::string log_path = result.directory + "/kavrin.log";
  std::error_code ignored;
  result.log_written = std::filesystem::is_regular_file(log_path, ignored);
  if (result.log_written)
    result.log_bytes = read_file(log_path);
}

// A forked copy shares each open file's read position with the process it came from. It takes
// positions of its own, so that neither moves the other's: the music file may be open.
void take_own_file_positions() {
  std::vector<int> open_files;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
    open_files.push_back(std::atoi(entry.path().filename().c_str()));
  for (int fd : open_files) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
      continue;
    std::error_code failed;
    std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), failed);
    if (failed)
      continue;
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    int own = ::open(path.c_str(), ::fcntl(fd, F_GETFL) & (O_ACCMODE | O_APPEND));
    if (own < 0)
      continue;
    ::lseek(own, position, SEEK_SET);
    ::dup2(own, fd);
    ::close(own);
  }
}

// A sweep's first process: the intro with a chooser that forks a copy at each call to fail.
// Each copy leaves observed.bin and stderr.txt in records/N and its run log in copies/N; the
// first process adds N's exit in status.txt and lists every call in records/calls.txt.
int run_sweep(const test_support::test_host_settings &settings, const whole_run_options &options,
              const fault_sweep_options &sweep, const std::string &directory,
              const std::string &records, const std::string &copies) {
  if (int refused = prepare_child(settings, options, directory, records))
    return refused;
  std::ofstream calls(records + "/calls.txt");
  std::map<pid_t, std::string> running; // copy → its record folder
  auto reap_one = [&] {
    int status = 0;
    pid_t ended = ::waitpid(-1, &status, 0);
    if (ended <= 0)
      return;
    std::ofstream out(running[ended] + "/status.txt");
    if (WIFEXITED(status))
      out << "exit " << WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      out << "signal " << strsignal(WTERMSIG(status));
    running.erase(ended);
  };
  bool in_copy = false;
  [[maybe_unused]] bool copy_checks_leaks = false;
  std::string copy_records;
  int copies_made = 0;
  platform::set_fault_chooser([&](const char *call, int nth) -> HRESULT {
    if (in_copy)
      return 0; // a copy fails its one call only
    const test_support::test_host_observations &seen = child_host().observations();
    swept_call met;
    met.call = call;
    met.nth = nth;
    met.flips_before = seen.flips;
    met.peeks_before = seen.peeks;
    met.failed = sweep.fail && sweep.fail(met);
#if defined(__SANITIZE_ADDRESS__)
    met.leaks_checked = met.failed && (!sweep.check_leaks || sweep.check_leaks(met));
#endif
    calls << call << ' ' << nth << ' ' << met.flips_before << ' ' << met.peeks_before << ' '
          << met.failed << ' ' << met.leaks_checked << '\n';
    if (!met.failed)
      return 0;
    std::string name = std::to_string(copies_made++);
    std::filesystem::create_directories(records + "/" + name);
    std::filesystem::create_directories(copies + "/" + name);
    while (int(running.size()) >= sweep.copies_at_once)
      reap_one();
    calls.flush();
    std::fflush(nullptr);
    // The first process waits until the copy has its own file positions.
    int ready[2];
    if (::pipe(ready) != 0)
      std::_Exit(103);
    pid_t copy = ::fork();
    if (copy == 0) {
      in_copy = true;
      copy_checks_leaks = met.leaks_checked;
      take_own_file_positions();
      ::close(ready[0]);
      ::close(ready[1]);
      ::alarm(unsigned(sweep.copy_timeout_seconds));
      copy_records = records + "/" + name;
      redirect_stderr(copy_records + "/stderr.txt");
      fill_directory(copies + "/" + name, options);
      if (::chdir((copies + "/" + name).c_str()) != 0)
        std::_Exit(101);
      return sweep.result;
    }
    ::close(ready[1]);
    char ignored;
    while (copy > 0 && ::read(ready[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    if (copy < 0)
      std::ofstream(records + "/" + name + "/status.txt") << "signal no copy";
    else
      running[copy] = records + "/" + name;
    return 0;
  });
  int result = run_winmain();
  if (in_copy) {
    save(child_host().observations(), copy_records + "/observed.bin");
#if defined(__SANITIZE_ADDRESS__)
    // The copy ends without exit handlers, so the leak check runs here.
    if (copy_checks_leaks && __lsan_do_recoverable_leak_check() != 0)
      return 98;
#endif
    return result;
  }
  while (!running.empty())
    reap_one();
  save(child_host().observations(), records + "/observed.bin");
  return result;
}

} // namespace

whole_run_result run_whole_intro(const test_support::test_host_settings &settings,
                                 const whole_run_options &options) {
  whole_run_result result;
  result.directory = make_temporary_directory();
  std::string records = make_temporary_directory();
  fill_directory(result.directory, options);
  if (options.read_only_directory) {
    ::chmod(result.directory.c_str(), 0555);
    // The child gives up root before it runs; it still has to leave its records here.
    if (::geteuid() == 0) [[maybe_unused]]
      int handed_over = ::chown(records.c_str(), 65534, 65534);
  }

  test_support::child_exit exit = test_support::run_forked(
      [&] { return run_child(settings, options, result.directory, records); },
      options.timeout_seconds);
  result.exit_code = exit.exit_code;
  result.signal = std::move(exit.signal);
  read_back(result, records);
  remove_tree(records);
  return result;
}

fault_sweep_result sweep_whole_intro(const test_support::test_host_settings &settings,
                                     const whole_run_options &options,
                                     const fault_sweep_options &sweep) {
  fault_sweep_result result;
  result.whole.directory = make_temporary_directory();
  std::string records = make_temporary_directory();
  std::string copies = make_temporary_directory();
  fill_directory(result.whole.directory, options);

  test_support::child_exit exit = test_support::run_forked(
      [&] { return run_sweep(settings, options, sweep, result.whole.directory, records, copies); },
      options.timeout_seconds);
  result.whole.exit_code = exit.exit_code;
  result.whole.signal = std::move(exit.signal);
  read_back(result.whole, records);

  std::istringstream calls(read_file(records + "/calls.txt"));
  int copies_read = 0;
  swept_call met;
  while (calls >> met.call >> met.nth >> met.flips_before >> met.peeks_before >> met.failed >>
         met.leaks_checked) {
    if (met.failed) {
      std::string name = std::to_string(copies_read++);
      met.run = whole_run_result();
      met.run.directory = copies + "/" + name;
      read_back(met.run, records + "/" + name);
      std::istringstream status(read_file(records + "/" + name + "/status.txt"));
      std::string kind;
      status >> kind;
      if (kind == "exit")
        status >> met.run.exit_code;
      else
        std::getline(status >> std::ws, met.run.signal);
      if (kind.empty())
        met.run.signal = "no status";
    }
    result.calls.push_back(met);
  }
  remove_tree(records);
  remove_tree(copies);
  return result;
}
