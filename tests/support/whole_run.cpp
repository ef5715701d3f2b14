#include "support/whole_run.h"

#include "support/child_process.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The observations as a small binary record, written by the child and read by the parent. One
// description of the record serves both ways: `describe` walks every field with an archive
// that either writes it or reads it back.
template <typename Archive, typename T> void describe(Archive &archive, T &value);
template <typename Archive> void describe(Archive &archive, platform::observed_frame &f);
template <typename Archive> void describe(Archive &archive, platform::observed_message_box &box);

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

template <typename Archive> void describe(Archive &archive, platform::observed_frame &f) {
  archive.field(f.flip);
  archive.field(f.clock);
  archive.field(f.hash);
  archive.field(f.layout);
  archive.field(f.pixels);
}

template <typename Archive> void describe(Archive &archive, platform::observed_message_box &box) {
  archive.field(box.caption);
  archive.field(box.text);
  archive.field(box.cursor_visible);
  archive.field(box.display_taken);
}

template <typename Archive> void describe(Archive &archive, platform::test_host_observations &o) {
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

void save(const platform::test_host_observations &o, const std::string &path) {
  writer w{std::ofstream(path, std::ios::binary)};
  platform::test_host_observations copy = o;
  describe(w, copy);
}

platform::test_host_observations load(const std::string &path) {
  platform::test_host_observations o;
  reader r{std::ifstream(path, std::ios::binary)};
  if (r.in)
    describe(r, o);
  return o;
}

// The child: the intro on the test host in `directory`; WinMain's result is its exit status.
int run_child(const platform::test_host_settings &settings, const whole_run_options &options,
              const std::string &directory, const std::string &record_directory) {
  int err = ::open((record_directory + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err >= 0) {
    ::dup2(err, 2);
    ::close(err);
  }
  // Root writes into read-only folders; a read-only run drops to an unprivileged user so the
  // folder refuses the intro as it would refuse a user.
  if (options.read_only_directory && ::geteuid() == 0 &&
      (::setgid(65534) != 0 || ::setuid(65534) != 0))
    return 102;
  if (::chdir(directory.c_str()) != 0)
    return 101;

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
  return result;
}

} // namespace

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

  test_support::child_exit exit = test_support::run_forked(
      [&] { return run_child(settings, options, result.directory, records); },
      options.timeout_seconds);
  result.exit_code = exit.exit_code;
  result.signal = std::move(exit.signal);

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
