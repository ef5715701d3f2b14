#include "support/wayland_session.h"
#include "support/spawned_program.h"

#include <linux/input-event-codes.h>
#include <png.h>
#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test_support {
namespace {

constexpr int start_timeout_ms = 20000;
constexpr int command_timeout_ms = 20000;
// Who runs the compositor when the tests run as root, which sway refuses.
constexpr const char *unprivileged_user = "nobody";

// The virtual pointer protocol of wlroots' compositors (zwlr_virtual_pointer_v1), declared as
// its two interfaces' requests: a pointer that a client moves and clicks, as a mouse would.
extern const wl_interface virtual_pointer_interface;
const wl_interface *no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface *create_pointer_types[] = {&wl_seat_interface, &virtual_pointer_interface};
const wl_message manager_requests[] = {{"create_virtual_pointer", "?on", create_pointer_types},
                                       {"destroy", "", no_types}};
const wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, nullptr};
const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types}};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9,
                                                pointer_requests,          0, nullptr};
enum pointer_request { motion_absolute = 1, button = 2, frame = 4, destroy = 8 };

void global_added(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
                  std::uint32_t) {
  if (std::strcmp(interface, manager_interface.name) == 0)
    *static_cast<void **>(data) = wl_registry_bind(registry, name, &manager_interface, 1);
}
void global_removed(void *, wl_registry *, std::uint32_t) {}
const wl_registry_listener registry_listener = {global_added, global_removed};

} // namespace

wayland_session::wayland_session(int width, int height, int scale,
                                 const std::vector<std::string> &extra_config, int outputs)
    : width_(width), height_(height), scale_(scale) {
  char folder[] = "/tmp/brevantic-wayland-XXXXXX";
  if (!mkdtemp(folder)) {
    error_ = "no runtime folder";
    return;
  }
  folder_ = folder;
  const bool as_root = geteuid() == 0;
  const passwd *user = as_root ? getpwnam(unprivileged_user) : nullptr;
  if (as_root && !user) {
    error_ = "no user to run the compositor as: ";
    error_ += unprivileged_user;
    return;
  }
  // Once it runs programs, one of them names the socket and the IPC socket it got.
  const std::string ready = folder_ + "/ready";
  const std::string config = folder_ + "/config";
  {
    std::ofstream file(config);
    file << "xwayland disable\n"
         << "output HEADLESS-1 mode " << width << 'x' << height << "@60Hz scale " << scale << '\n';
    for (const std::string &line : extra_config)
      file << line << '\n';
    file << "exec sh -c 'echo \"$WAYLAND_DISPLAY $SWAYSOCK\" > \"" << ready << ".part\" && mv \""
         << ready << ".part\" \"" << ready << "\"'\n";
  }
  // A runtime folder its user owns and nobody else may enter, as a login session's is.
  if ((user && (chown(folder, user->pw_uid, user->pw_gid) != 0 ||
                chown(config.c_str(), user->pw_uid, user->pw_gid) != 0)) ||
      chmod(folder, 0700) != 0) {
    error_ = "cannot hand the runtime folder to the compositor's user";
    return;
  }
  std::vector<std::string> command;
  if (user)
    command = {"setpriv", "--reuid=" + std::string(user->pw_name),
               "--regid=" + std::to_string(user->pw_gid), "--clear-groups"};
  command.insert(command.end(), {"sway", "--config", config});
  const std::vector<std::string> variables = {"XDG_RUNTIME_DIR=" + folder_,
                                              "HOME=" + folder_,
                                              "WLR_BACKENDS=headless",
                                              "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs),
                                              "WLR_LIBINPUT_NO_DEVICES=1",
                                              "WLR_RENDERER=pixman",
                                              "DISPLAY",
                                              "WAYLAND_DISPLAY",
                                              "SWAYSOCK"};
  program_environment environment(variables);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string log = folder_ + "/sway.log";
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_ = spawn_program(command, &actions, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ < 0) {
    error_ = "cannot start sway";
    return;
  }
  for (int waited_ms = 0; display_.empty() && waited_ms < start_timeout_ms; waited_ms += 20) {
    std::ifstream names(ready);
    if (!(names >> display_ >> ipc_))
      display_.clear();
    if (display_.empty() && kill(pid_, 0) != 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (display_.empty()) {
    std::ifstream said(log);
    std::stringstream text;
    text << said.rdbuf();
    error_ = "sway did not start: " + text.str();
    return;
  }
  add_keyboard();
  if (!display_.empty())
    add_pointer();
}

// A desktop's seat has a keyboard all along; a headless one has none until a program adds a
// virtual one, and wtype's lasts while it runs. Its keymap holds the key it would press in a
// day: SDL 2.26 crashes on a keyboard whose keymap it cannot compile.
void wayland_session::add_keyboard() {
  std::vector<std::string> variables = client_environment();
  program_environment environment(variables);
  keyboard_pid_ =
      spawn_program({"wtype", "-s", "86400000", "-k", "F24"}, nullptr, environment.data());
  std::string seats;
  for (int waited_ms = 0; keyboard_pid_ > 0 && waited_ms < start_timeout_ms; waited_ms += 20) {
    if (message({"-t", "get_seats"}, &seats) && seats.find("\"keyboard\"") != std::string::npos)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  error_ = "the seat got no keyboard: " + seats;
  display_.clear();
}

// So too a pointer, which this process holds through a virtual pointer of its own.
void wayland_session::add_pointer() {
  const std::string socket = folder_ + "/" + display_;
  wl_display *connection = wl_display_connect(socket.c_str());
  connection_ = connection;
  void *manager = nullptr;
  if (connection) {
    wl_registry *registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &registry_listener, &manager);
    wl_display_roundtrip(connection);
    wl_registry_destroy(registry);
  }
  if (manager) {
    pointer_ = wl_proxy_marshal_constructor(static_cast<wl_proxy *>(manager), 0,
                                            &virtual_pointer_interface, nullptr, nullptr);
    wl_proxy_destroy(static_cast<wl_proxy *>(manager));
  }
  std::string seats;
  for (int waited_ms = 0; pointer_ && waited_ms < start_timeout_ms; waited_ms += 20) {
    wl_display_roundtrip(connection);
    if (message({"-t", "get_seats"}, &seats) && seats.find("\"pointer\"") != std::string::npos)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  error_ = "the seat got no pointer: " + seats;
  display_.clear();
}

bool wayland_session::send_pointer(int request, const std::vector<std::uint32_t> &arguments) {
  if (!pointer_)
    return false;
  wl_proxy *pointer = static_cast<wl_proxy *>(pointer_);
  pointer_time_ += 10;
  std::uint32_t a[4] = {};
  std::copy(arguments.begin(), arguments.end(), a);
  wl_proxy_marshal(pointer, std::uint32_t(request), pointer_time_, a[0], a[1], a[2], a[3]);
  wl_proxy_marshal(pointer, frame);
  return wl_display_roundtrip(static_cast<wl_display *>(connection_)) >= 0;
}

bool wayland_session::move_pointer(int x, int y) {
  return send_pointer(motion_absolute,
                      {std::uint32_t(x), std::uint32_t(y), std::uint32_t(width_ / scale_),
                       std::uint32_t(height_ / scale_)});
}

bool wayland_session::click() {
  return send_pointer(button, {BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED}) &&
         send_pointer(button, {BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED});
}

wayland_session::~wayland_session() {
  if (pointer_)
    wl_proxy_marshal(static_cast<wl_proxy *>(pointer_), destroy);
  if (connection_)
    wl_display_disconnect(static_cast<wl_display *>(connection_));
  if (keyboard_pid_ > 0) {
    kill(keyboard_pid_, SIGTERM);
    wait_at_most(keyboard_pid_, 5000);
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM); // sway ends its session on it, as on `swaymsg exit`
    wait_at_most(pid_, 5000);
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::vector<std::string> wayland_session::client_environment() const {
  return {"XDG_RUNTIME_DIR=" + folder_, "WAYLAND_DISPLAY=" + display_, "SWAYSOCK=" + ipc_,
          "DISPLAY"};
}

bool wayland_session::run(const std::vector<std::string> &command, std::string *answer) const {
  std::vector<std::string> variables = client_environment();
  program_environment environment(variables);
  return run_program(command, environment.data(), command_timeout_ms, answer);
}

bool wayland_session::message(const std::vector<std::string> &arguments,
                              std::string *answer) const {
  std::vector<std::string> command = {"swaymsg"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run(command, answer);
}

bool wayland_session::type(const std::vector<std::string> &arguments) const {
  std::vector<std::string> command = {"wtype"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // The keyboard that typed is gone once wtype ends, and the seat is left with no keyboard in
  // use: a program that starts then gets no keymap, and SDL 2.26 crashes on its first modifiers.
  // Setting the keyboards' repeat delay again (600 ms, as it is) makes the seat use the one that
  // stays.
  return run(command) && message({"input", "type:keyboard", "repeat_delay", "600"});
}

namespace {

// The number after `"key":` in `object`, at or after `from`; -1 when there is none.
long json_number(const std::string &object, const std::string &key, std::size_t from = 0) {
  std::size_t at = object.find("\"" + key + "\":", from);
  if (at == std::string::npos)
    return -1;
  return std::strtol(object.c_str() + at + key.size() + 3, nullptr, 10);
}

} // namespace

compositor_window wayland_session::find_window(const std::string &title) const {
  compositor_window window;
  std::string answer;
  if (!message({"-r", "-t", "get_tree"}, &answer))
    return window;
  // Without the spaces and line breaks outside strings that swaymsg lays it out with.
  std::string tree;
  bool in_string = false;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    char c = answer[i];
    if (c == '"' && (i == 0 || answer[i - 1] != '\\'))
      in_string = !in_string;
    if (in_string || !std::isspace(static_cast<unsigned char>(c)))
      tree += c;
  }
  std::size_t name = tree.find("\"name\":\"" + title + "\"");
  if (name == std::string::npos)
    return window;
  // The window's own object: from the brace that opens it to the one that closes it. The
  // window's node holds no braces in strings but in its title, which is ours.
  std::size_t open = name;
  for (int depth = 0; open > 0; --open) {
    if (tree[open] == '}')
      ++depth;
    else if (tree[open] == '{' && depth-- == 0)
      break;
  }
  std::size_t close = open;
  for (int depth = 0; close < tree.size(); ++close) {
    if (tree[close] == '{')
      ++depth;
    else if (tree[close] == '}' && --depth == 0)
      break;
  }
  const std::string object = tree.substr(open, close + 1 - open);
  const std::size_t rect = object.find("\"rect\":");
  window.found = rect != std::string::npos;
  window.x = int(json_number(object, "x", rect));
  window.y = int(json_number(object, "y", rect));
  window.width = int(json_number(object, "width", rect));
  window.height = int(json_number(object, "height", rect));
  const std::size_t client = object.find("\"window_rect\":");
  window.client_width = int(json_number(object, "width", client));
  window.client_height = int(json_number(object, "height", client));
  window.title_bar_height = int(json_number(object, "height", object.find("\"deco_rect\":")));
  window.full_screen = json_number(object, "fullscreen_mode") > 0;
  return window;
}

output_picture wayland_session::screenshot(bool with_pointer) const {
  output_picture picture;
  const std::string file = folder_ + "/screenshot.png";
  if (!run(with_pointer ? std::vector<std::string>{"grim", "-c", file}
                        : std::vector<std::string>{"grim", file}))
    return picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str()))
    return picture;
  image.format = PNG_FORMAT_BGRA; // little-endian words 0xAARRGGBB
  std::vector<std::uint32_t> pixels(std::size_t(image.width) * image.height);
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    for (std::uint32_t &pixel : pixels)
      pixel &= 0xFFFFFF;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels = std::move(pixels);
  }
  std::remove(file.c_str());
  return picture;
}

} // namespace test_support
