#include "support/whole_run.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A small binary record of the observations, written by the child and read by the parent.
struct writer {
  std::ofstream out;
  void u64(std::uint64_t v) { out.write(reinterpret_cast<const char *>(&v), sizeof v); }
  void str(const std::string &s) {
    u64(s.size());
    out.write(s.data(), std::streamsize(s.size()));
  }
  template <typename T> void bytes(const std::vector<T> &v) {
    u64(v.size());
    out.write(reinterpret_cast<const char *>(v.data()), std::streamsize(v.size() * sizeof(T)));
  }
};

struct reader {
  std::ifstream in;
  std::uint64_t u64() {
    std::uint64_t v = 0;
    in.read(reinterpret_cast<char *>(&v), sizeof v);
    return v;
  }
  std::string str() {
    std::string s(u64(), '\0');
    in.read(s.data(), std::streamsize(s.size()));
    return s;
  }
  template <typename T> std::vector<T> bytes() {
    std::vector<T> v(u64());
    in.read(reinterpret_cast<char *>(v.data()), std::streamsize(v.size() * sizeof(T)));
    return v;
  }
};

void save(const platform::test_host_observations &o, const std::string &path) {
  writer w{std::ofstream(path, std::ios::binary)};
  w.u64(o.frames.size());
  for (const platform::observed_frame &f : o.frames) {
    w.u64(std::uint64_t(f.flip));
    w.u64(f.clock);
    w.u64(f.hash);
    w.u64(std::uint64_t(f.layout));
    w.bytes(f.pixels);
  }
  w.u64(o.message_boxes.size());
  for (const platform::observed_message_box &box : o.message_boxes) {
    w.str(box.caption);
    w.str(box.text);
    w.u64(box.cursor_visible);
    w.u64(box.display_taken);
  }
  w.str(o.debug_output);
  w.u64(o.cursor_changes.size());
  for (bool visible : o.cursor_changes)
    w.u64(visible);
  w.u64(o.display_events.size());
  for (const std::string &e : o.display_events)
    w.str(e);
  w.u64(o.window_events.size());
  for (const std::string &e : o.window_events)
    w.str(e);
  w.u64(std::uint64_t(o.flips));
  w.u64(std::uint64_t(o.peeks));
  w.u64(o.audio_open);
  w.u64(std::uint64_t(o.mixed_frames));
  w.bytes(o.sound);
}

platform::test_host_observations load(const std::string &path) {
  platform::test_host_observations o;
  reader r{std::ifstream(path, std::ios::binary)};
  if (!r.in)
    return o;
  o.frames.resize(r.u64());
  for (platform::observed_frame &f : o.frames) {
    f.flip = int(r.u64());
    f.clock = std::uint32_t(r.u64());
    f.hash = r.u64();
    f.layout = platform::pixel_layout(r.u64());
    f.pixels = r.bytes<std::uint8_t>();
  }
  o.message_boxes.resize(r.u64());
  for (platform::observed_message_box &box : o.message_boxes) {
    box.caption = r.str();
    box.text = r.str();
    box.cursor_visible = r.u64() != 0;
    box.display_taken = r.u64() != 0;
  }
  o.debug_output = r.str();
  o.cursor_changes.resize(r.u64());
  for (std::size_t i = 0; i < o.cursor_changes.size(); ++i)
    o.cursor_changes[i] = r.u64() != 0;
  o.display_events.resize(r.u64());
  for (std::string &e : o.display_events)
    e = r.str();
  o.window_events.resize(r.u64());
  for (std::string &e : o.window_events)
    e = r.str();
  o.flips = int(r.u64());
  o.peeks = int(r.u64());
  o.audio_open = r.u64() != 0;
  o.mixed_frames = std::int64_t(r.u64());
  o.sound = r.bytes<std::int16_t>();
  return o;
}

[[noreturn]] void run_child(const platform::test_host_settings &settings,
                            const whole_run_options &options, const std::string &directory,
                            const std::string &record_directory) {
  int err = ::open((record_directory + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err >= 0) {
    ::dup2(err, 2);
    ::close(err);
  }
  // Root writes into read-only folders; a read-only run drops to an unprivileged user so the
  // folder refuses the intro as it would refuse a user.
  if (options.read_only_directory && ::geteuid() == 0 &&
      (::setgid(65534) != 0 || ::setuid(65534) != 0))
    std::_Exit(102);
  if (::chdir(directory.c_str()) != 0)
    std::_Exit(101);
  ::alarm(unsigned(options.timeout_seconds));

  static std::vector<platform::resource> table;
#ifdef BREVANTIC_HAVE_RESOURCES
  if (options.embedded_resources)
    table.assign(platform::embedded_resources,
                 platform::embedded_resources + platform::embedded_resource_count);
  else
#endif
    table = options.resources;
  std::erase_if(table, [&](const platform::resource &r) {
    for (const std::string &name : options.drop_resources)
      if (strcasecmp(name.c_str(), r.name) == 0)
        return true;
    return false;
  });
  platform::set_resources(table.data(), table.size());

  platform::test_host_settings scripted = settings;
  if (options.end_show_at_step > 0)
    scripted.input.push_back(
        {platform::scripted_input::at_peek, options.end_show_at_step, WM_KEYDOWN, VK_ESCAPE, 0});
  static platform::test_host host(scripted);
  platform::set_current_host(&host);
  char command_line[] = "";
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOWDEFAULT);
  save(host.observations(), record_directory + "/observed.bin");
  std::fflush(stderr);
  std::_Exit(result);
}

} // namespace

std::string make_temporary_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brevantic-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    return {};
  return pattern;
}

void remove_tree(const std::string &path) {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

whole_run_result run_whole_intro(const platform::test_host_settings &settings,
                                 const whole_run_options &options) {
  whole_run_result result;
  result.directory = make_temporary_directory();
  std::string records = make_temporary_directory();
  for (const std::string &name : options.directories)
    std::filesystem::create_directories(result.directory + "/" + name);
  for (const auto &[name, bytes] : options.files)
    std::ofstream(result.directory + "/" + name, std::ios::binary) << bytes;
  if (options.read_only_directory) {
    ::chmod(result.directory.c_str(), 0555);
    // The child gives up root before it runs; it still has to leave its records here.
    if (::geteuid() == 0) [[maybe_unused]]
      int handed_over = ::chown(records.c_str(), 65534, 65534);
  }

  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0)
    run_child(settings, options, result.directory, records);

  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = strsignal(WTERMSIG(status));

  result.observed = load(records + "/observed.bin");
  result.stderr_text = read_file(records + "/stderr.txt");
  std::string log_path = result.directory + "/kavrin.log";
  std::error_code ignored;
  result.log_written = std::filesystem::is_regular_file(log_path, ignored);
  if (result.log_written)
    result.log_bytes = read_file(log_path);
  remove_tree(records);
  return result;
}
