#include "capture/video.h"
#include "capture/interruption.h"
#include "host/host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace capture {
namespace {

std::string lower_extension(const std::string &path) {
  std::size_t dot = path.find_last_of('.');
  std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

// A pipe whose ends are above the standard descriptors, so that placing the child's ends on
// 0, 2 and 3 never overwrites another of them, and which no other child inherits.
bool make_pipe(int ends[2]) {
  int made[2];
  if (::pipe(made) != 0)
    return false;
  for (int i = 0; i < 2; ++i) {
    ends[i] = ::fcntl(made[i], F_DUPFD_CLOEXEC, 10);
    ::close(made[i]);
  }
  if (ends[0] >= 0 && ends[1] >= 0)
    return true;
  for (int i = 0; i < 2; ++i)
    if (ends[i] >= 0)
      ::close(ends[i]);
  return false;
}

bool write_all(int pipe, const void *bytes, std::size_t size) {
  const char *at = static_cast<const char *>(bytes);
  while (size > 0) {
    ssize_t written = ::write(pipe, at, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    at += written;
    size -= std::size_t(written);
  }
  return true;
}

// Hands the bytes to the pipe by reference: its reader copies them straight from these pages, so
// they must stay as they are until it has (see picture_maker's ring). Where the system cannot
// (a pipe of another kind), they are written.
bool splice_all(int pipe, const std::uint8_t *bytes, std::size_t size) {
  while (size > 0) {
    iovec part = {const_cast<std::uint8_t *>(bytes), size};
    ssize_t moved = ::vmsplice(pipe, &part, 1, 0);
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved < 0 && (errno == EINVAL || errno == ENOSYS))
      return write_all(pipe, bytes, size);
    if (moved <= 0)
      return false;
    bytes += moved;
    size -= std::size_t(moved);
  }
  return true;
}

// Writes each chunk taken from the queue as `write` does it, until a write fails.
void write_feed(pipe_feed &feed,
                const std::function<bool(int, const std::vector<std::uint8_t> &)> &write) {
  std::vector<std::uint8_t> chunk;
  while (queue_take(feed.chunks, chunk))
    if (!queue_refused(feed.chunks) && !write(feed.pipe, chunk))
      queue_refuse(feed.chunks);
  ::close(feed.pipe);
  feed.pipe = -1;
}

bool write_chunk(int pipe, const std::vector<std::uint8_t> &chunk) {
  return write_all(pipe, chunk.data(), chunk.size());
}

void start_feed(pipe_feed &feed, int pipe, std::size_t most_bytes,
                std::function<bool(int, const std::vector<std::uint8_t> &)> write) {
  feed.pipe = pipe;
  feed.chunks.most_cost = most_bytes;
  feed.thread = std::thread(write_feed, std::ref(feed), std::move(write));
}

// How long ffmpeg may take no bytes at all before the capture takes it for hung. A picture's
// encoding takes milliseconds even at the largest scale.
const auto longest_stall = std::chrono::seconds(5);

// Queues a copy of the bytes, waiting while the queue is full; false once a write failed or
// ffmpeg stopped reading.
bool feed_bytes(pipe_feed &feed, const void *bytes, std::size_t size) {
  const std::uint8_t *at = static_cast<const std::uint8_t *>(bytes);
  return queue_put(feed.chunks, std::vector<std::uint8_t>(at, at + size), size,
                   std::chrono::duration_cast<std::chrono::milliseconds>(longest_stall)) ==
         put_outcome::queued;
}

// Lets the feed's thread end once it has written what is queued (or at once, when `discard`):
// it then closes the pipe.
void end_feed(pipe_feed &feed, bool discard) { queue_close(feed.chunks, discard); }

void read_messages(video_stream &video, int pipe) {
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipe, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      break;
    video.messages.append(buffer, std::size_t(got));
    if (video.messages.size() > 16384) // the end says why it stopped
      video.messages.erase(0, video.messages.size() - 8192);
  }
  ::close(pipe);
}

} // namespace

namespace {

enum class video_container { mp4, webm, other };

video_container container_of(const std::string &video_name) {
  const std::string extension = lower_extension(video_name);
  if (extension == "mp4" || extension == "m4v" || extension == "mov")
    return video_container::mp4;
  return extension == "webm" ? video_container::webm : video_container::other;
}

// 4:2:0 colour, which every browser and player decodes, keeps each display pixel's colour when
// its blocks are even and lie at even places: every 2×2 colour sample then lies within one
// display pixel. Otherwise it would spread a one-pixel outline's colour into its neighbours, so
// those keep full colour resolution (4:4:4). Other containers get the RGB bytes themselves, and
// ffmpeg converts them as their encoder wants.
picture_format format_for(video_container container, const video_frame &frame) {
  if (container == video_container::other)
    return picture_format::planar_rgb;
  const platform::picture_place &picture = frame.picture;
  const bool even =
      picture.block % 2 == 0 && !picture.filtered() && picture.x % 2 == 0 && picture.y % 2 == 0;
  return even ? picture_format::yuv420 : picture_format::yuv444;
}

// ffmpeg opens its inputs one after the other before it reads them side by side: it must not
// wait there for more of one than the capture has made while it waits to hand over the other,
// so it reads no more than a packet of each to learn what they are (the options say it).
void add_input(std::vector<std::string> &arguments, std::initializer_list<std::string> format,
               const char *pipe) {
  arguments.insert(arguments.end(), {"-probesize", "32", "-analyzeduration", "0"});
  arguments.insert(arguments.end(), format);
  arguments.insert(arguments.end(), {"-i", pipe});
}

// The pictures, ready to encode, at the virtual display's own rate, so that they keep in step
// with the sound, which was mixed on its clock.
void add_picture_input(std::vector<std::string> &arguments, const video_plan &plan) {
  add_input(arguments,
            {"-f", "rawvideo", "-pix_fmt", ffmpeg_pixel_format(plan.format), "-video_size",
             std::to_string(plan.frame.width) + "x" + std::to_string(plan.frame.height),
             "-framerate", "1000000/" + std::to_string(plan.microseconds_per_blank)},
            "pipe:0");
}

void add_sound_input(std::vector<std::string> &arguments, int sound_rate) {
  add_input(arguments, {"-f", "s16le", "-ar", std::to_string(sound_rate), "-ac", "2"}, "pipe:3");
}

// Colours in BT.709, and said so, so that players convert them back as they were made.
void add_colours(std::vector<std::string> &arguments, const video_plan &plan) {
  if (plan.format == picture_format::planar_rgb)
    return;
  arguments.insert(arguments.end(), {"-colorspace", "bt709", "-color_primaries", "bt709",
                                     "-color_trc", "bt709", "-color_range", "tv"});
}

void add_encoders(std::vector<std::string> &arguments, video_container container) {
  if (container == video_container::mp4) {
    // H.264 and AAC, the index at the front so that a page can play it while it loads. x264's
    // fastest preset: the pixel art's flat blocks need no finer search. A constant quantiser
    // keeps the outlines' colours as a low CRF does, without the look at every picture at a
    // quarter of its size that rate control takes (a quarter of x264's time here). AAC's fast
    // coder takes a quarter of the time of its default one, in ffmpeg's main thread.
    arguments.insert(arguments.end(),
                     {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "12", "-c:a", "aac",
                      "-aac_coder", "fast", "-b:a", "192k", "-movflags", "+faststart"});
  } else if (container == video_container::webm) {
    arguments.insert(arguments.end(),
                     {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt",
                      "1", "-crf", "12", "-b:v", "0", "-c:a", "libopus", "-b:a", "160k"});
  }
}

// Three of x264's pictures in flight for each processor keep them all busy.
void add_encoder_threads(std::vector<std::string> &arguments, video_container container,
                         const video_plan &plan) {
  if (container == video_container::mp4)
    arguments.insert(arguments.end(), {"-threads", std::to_string(3 * plan.processors)});
}

// The processors this process may run on (as a `taskset` leaves them), at least 1.
int usable_processors() {
  cpu_set_t usable;
  if (::sched_getaffinity(0, sizeof usable, &usable) == 0)
    return std::max(1, CPU_COUNT(&usable));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

video_plan plan_video(const std::string &video_name, const video_frame &frame,
                      std::uint32_t microseconds_per_blank) {
  return {frame, format_for(container_of(video_name), frame), microseconds_per_blank,
          usable_processors()};
}

std::vector<std::string> video_arguments(const std::string &ffmpeg, const std::string &video_name,
                                         const std::string &output, const video_plan &plan,
                                         int sound_rate) {
  const video_container container = container_of(video_name);
  std::vector<std::string> arguments = {ffmpeg,         "-nostdin",  "-y",
                                        "-hide_banner", "-loglevel", "error"};
  add_picture_input(arguments, plan);
  add_sound_input(arguments, sound_rate);
  arguments.insert(arguments.end(), {"-map", "0:v", "-map", "1:a"});
  add_colours(arguments, plan);
  add_encoders(arguments, container);
  add_encoder_threads(arguments, container, plan);
  // No creation time, no random segment id (Matroska's, so WebM's) and no library versions in
  // the file: the same capture gives the same bytes.
  arguments.insert(arguments.end(), {"-fflags", "+bitexact"});
  arguments.push_back(output);
  return arguments;
}

// The threads that make each picture, the feed's own among them. One makes a 1080p picture in
// a third of a millisecond, far ahead of x264 on the 15 processors it was measured on, where
// more gained nothing; helpers join on machines larger than that.
int picture_shares(const video_plan &plan) { return std::clamp(plan.processors / 8, 1, 4); }

// The descriptors of this process that a program it starts would inherit.
std::vector<int> inherited_descriptors() {
  std::vector<int> found;
  if (DIR *folder = ::opendir("/proc/self/fd")) {
    int own = ::dirfd(folder);
    while (dirent *entry = ::readdir(folder)) {
      int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] != '.' && fd != own && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0)
        found.push_back(fd);
    }
    ::closedir(folder);
  }
  return found;
}

bool start_video(video_stream &video, const std::vector<std::string> &arguments,
                 const video_plan &plan) {
  int pictures[2], sound[2], messages[2];
  if (!make_pipe(pictures))
    return false;
  if (!make_pipe(sound)) {
    ::close(pictures[0]);
    ::close(pictures[1]);
    return false;
  }
  if (!make_pipe(messages)) {
    for (int fd : {pictures[0], pictures[1], sound[0], sound[1]})
      ::close(fd);
    return false;
  }
  // Fewer, larger hand-overs of the pictures; the system may refuse, which costs only time.
  ::fcntl(pictures[1], F_SETPIPE_SZ, 1 << 20);
  const int pipe_bytes = ::fcntl(pictures[1], F_GETPIPE_SZ);
  // A picture is made again only once the pipe can no longer hold any of it.
  if (!start_picture_maker(video.maker, plan.frame, plan.format, picture_shares(plan),
                           std::size_t(std::max(pipe_bytes, 1 << 20)))) {
    for (int fd : {pictures[0], pictures[1], sound[0], sound[1], messages[0], messages[1]})
      ::close(fd);
    errno = ENOMEM;
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pictures[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Nothing else: not even what the capture's own parent left open without close-on-exec.
  for (int fd : inherited_descriptors())
    if (fd > 3)
      posix_spawn_file_actions_addclose(&actions, fd);
  posix_spawn_file_actions_adddup2(&actions, messages[1], 2);
  posix_spawn_file_actions_adddup2(&actions, sound[0], 3);
  // The capture ignores SIGPIPE to hear of an ended ffmpeg as a failed write; ffmpeg gets the
  // default back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The capture's threads block the signals that end it, for one thread to take them; ffmpeg
  // takes them itself.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> copies = arguments;
  std::vector<char *> argv;
  for (std::string &argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  int spawned = 0;
  video.ffmpeg = start_registered_process([&] {
    pid_t process = -1;
    spawned = ::posix_spawn(&process, argv[0], &actions, &attributes, argv.data(), environ);
    return spawned == 0 ? process : -1;
  });
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (int fd : {pictures[0], sound[0], messages[1]})
    ::close(fd);
  if (spawned != 0) {
    video.ffmpeg = -1;
    stop_picture_maker(video.maker);
    for (int fd : {pictures[1], sound[1], messages[0]})
      ::close(fd);
    return false;
  }
  // A quarter of a second of pictures, and at least 64: at 1000 Hz ffmpeg was seen to want more
  // than 76 ms of sound ahead of the pictures it takes.
  std::size_t pictures_ahead = std::max<std::size_t>(64, 250000 / plan.microseconds_per_blank);
  start_feed(video.pictures, pictures[1],
             pictures_ahead * platform::display_width * platform::display_height * 3,
             [&maker = video.maker](int pipe, const std::vector<std::uint8_t> &rgb) {
               return splice_all(pipe, make_video_picture(maker, rgb.data()), maker.bytes);
             });
  start_feed(video.sound, sound[1], std::size_t(-1), write_chunk);
  video.message_thread = std::thread(read_messages, std::ref(video), messages[0]);
  return true;
}

bool send_video_picture(video_stream &video, const std::uint8_t *rgb, std::size_t bytes) {
  return feed_bytes(video.pictures, rgb, bytes);
}

void send_video_sound(video_stream &video, const std::int16_t *stereo, std::int64_t frames) {
  if (frames > 0)
    feed_bytes(video.sound, stereo, std::size_t(frames) * 4);
}

int finish_video(video_stream &video, bool abandon) {
  if (video.ffmpeg < 0)
    return -1;
  if (abandon)
    ::kill(video.ffmpeg, SIGTERM);
  // Both end before either is waited for: ffmpeg may need the end of the sound (its last short
  // packet) before it reads the last pictures.
  end_feed(video.pictures, abandon);
  end_feed(video.sound, abandon);
  // A feed's thread may be held in a write to an ffmpeg that stopped reading: it is released
  // when ffmpeg ends, so ffmpeg is waited for first.
  // One that is stopped and has not ended within two seconds is killed.
  int waited_ms = 0;
  int status = reap_registered_process(video.ffmpeg, abandon || video_stalled(video), [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    waited_ms += 10;
    return waited_ms < 2000;
  });
  video.pictures.thread.join();
  stop_picture_maker(video.maker);
  video.sound.thread.join();
  video.message_thread.join();
  video.ffmpeg = -1;
  if (status < 0)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool video_stalled(const video_stream &video) {
  return video.pictures.chunks.stalled || video.sound.chunks.stalled;
}

std::string last_video_message(const video_stream &video) {
  std::string text = video.messages;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  std::size_t line = text.find_last_of("\r\n");
  return line == std::string::npos ? text : text.substr(line + 1);
}

} // namespace capture
