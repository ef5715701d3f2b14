// USER32 as the intro meets it: classes and windows, the message queue and its pump calls, the
// cursor counter, the message box and the screen metrics, on the test host.
#include "support/test_host.h"
#include "user32/input.h"
#include "user32/window_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One call of the window procedure. The defaulted comparison lets whole vectors be checked with
// EXPECT_EQ; the time and cursor position of a MSG are not kept.
struct received_message {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const received_message &) const = default;
};

// What every recording window procedure saw, and how it answers creation.
std::vector<received_message> g_received;
// A window procedure is a plain function with no pointer to the fixture, so these knobs and
// records are globals. use_host puts them back to these defaults.
CREATESTRUCTA g_create_seen;
bool g_nccreate_refuses = false;
LRESULT g_create_answer = 0;
bool g_quit_on_destroy = false;

// Records the message before acting on it, so a message sent from inside another one is listed
// after its cause: WM_CLOSE comes before the WM_DESTROY it leads to.
LRESULT CALLBACK recording_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_received.push_back({window, message, wParam, lParam});
  if (message == WM_NCCREATE) {
    // lParam points at a structure that is only good during this message, so it is copied. The
    // copy is shallow: lpszName still points at the string it was given.
    g_create_seen = *reinterpret_cast<CREATESTRUCTA *>(lParam);
    if (g_nccreate_refuses)
      return FALSE;
  }
  if (message == WM_CREATE)
    return g_create_answer;
  // There is no return here: after the quit is posted, WM_DESTROY still goes on to DefWindowProcA.
  if (message == WM_DESTROY && g_quit_on_destroy)
    PostQuitMessage(0);
  // A distinctive answer, which shows that SendMessageA and DispatchMessageA pass the procedure's
  // result back.
  if (message == WM_USER + 7)
    return 1234;
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<UINT> received_kinds() {
  std::vector<UINT> kinds;
  for (const received_message &m : g_received)
    kinds.push_back(m.message);
  return kinds;
}

class user32_test : public ::testing::Test {
protected:
  void SetUp() override { use_host({}); }

  // Runs while host_ is still alive, so the window system is reset and the current-host pointer
  // cleared before the fixture destroys the host.
  void TearDown() override {
    platform::reset_window_system();
    platform::set_current_host(nullptr);
  }

  // Starts again on a fresh host, also in the middle of a test. Windows made earlier must not be
  // used after it, and the knobs for recording_procedure have to be set after this call, because
  // it clears them.
  void use_host(test_support::test_host_settings settings) {
    platform::reset_window_system();
    // The new host is built before the assignment destroys the old one. A host that goes leaves a
    // newer host's fault plan in place, so the plan in these settings survives the swap.
    host_ = std::make_unique<test_support::test_host>(std::move(settings));
    platform::set_current_host(host_.get());
    g_received.clear();
    g_create_seen = {};
    g_nccreate_refuses = false;
    g_create_answer = 0;
    g_quit_on_destroy = false;
  }

  // Returns 0 when the class is refused, for instance as a duplicate.
  static ATOM register_class(const char *name = "Brevantic Intro") {
    WNDCLASSA window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_NOCLOSE;
    window_class.lpfnWndProc = recording_procedure;
    window_class.lpszClassName = name;
    return RegisterClassA(&window_class);
  }

  // WS_POPUP without WS_VISIBLE: the window starts hidden. class_name may also be an atom carried
  // in a pointer.
  static HWND create_window(const char *class_name = "Brevantic Intro", int width = 1024,
                            int height = 768) {
    return CreateWindowExA(WS_EX_TOPMOST, class_name, "Brevantic Intro", WS_POPUP, 0, 0, width,
                           height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }

  // A registered class and a created window, with the creation messages forgotten.
  HWND make_window() {
    register_class();
    HWND window = create_window();
    g_received.clear();
    return window;
  }

  const test_support::test_host_observations &observed() const { return host_->observations(); }

  std::unique_ptr<test_support::test_host> host_;
};

// --- Window classes and windows ---

TEST_F(user32_test, RegisterClassRefusesWhatCannotBeAClass) {
  // Each structure lacks exactly one required part: the first has no name, the second no
  // procedure.
  WNDCLASSA no_name{};
  no_name.lpfnWndProc = recording_procedure;
  WNDCLASSA no_procedure{};
  no_procedure.lpszClassName = "No procedure";
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  EXPECT_EQ(RegisterClassA(&no_name), 0);
  EXPECT_EQ(RegisterClassA(&no_procedure), 0);

  ATOM first = register_class("Brevantic Intro");
  EXPECT_NE(first, 0);
  EXPECT_EQ(register_class("Brevantic Intro"), 0) << "a duplicate";
  EXPECT_EQ(register_class("BREVANTIC INTRO"), 0) << "class names ignore case";
  EXPECT_NE(register_class("Another"), first);
}

TEST_F(user32_test, CreateWindowSendsNcCreateThenCreateAndTellsTheHost) {
  register_class();
  int marker = 0;
  // The class was registered with capitals, so this lower-case name also checks that the lookup
  // ignores case.
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "brevantic intro", "Brevantic Intro", WS_POPUP, 0, 0,
                                1280, 720, nullptr, nullptr, GetModuleHandleA(nullptr), &marker);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(received_kinds(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  // The procedure already gets the final handle in WM_NCCREATE, before CreateWindowExA has
  // returned it.
  EXPECT_EQ(g_received[0].window, window);
  EXPECT_EQ(g_create_seen.lpCreateParams, &marker);
  EXPECT_EQ(g_create_seen.cx, 1280);
  EXPECT_EQ(g_create_seen.cy, 720);
  EXPECT_EQ(g_create_seen.dwExStyle, DWORD(WS_EX_TOPMOST));
  EXPECT_STREQ(g_create_seen.lpszName, "Brevantic Intro");
  EXPECT_EQ(observed().window_events, (std::vector<std::string>{"create 1280x720"}));
}

TEST_F(user32_test, CreateWindowFindsAClassByItsAtom) {
  ATOM atom = register_class();
  // Windows accepts an atom in place of a class name when it sits in the low word of the pointer
  // and the rest is zero; the widening cast ensures that.
  EXPECT_NE(create_window(reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(atom))), nullptr);
}

// How far creation got decides how it is undone. Refused at WM_NCCREATE, the window gets only
// WM_NCDESTROY; refused by -1 from WM_CREATE, it gets WM_DESTROY first. In both cases the host is
// told nothing, so its list has neither a creation nor a destruction.
TEST_F(user32_test, CreateWindowFailures) {
  struct failure {
    const char *name;
    bool register_first;
    bool nccreate_refuses;
    LRESULT create_answer;
    std::vector<UINT> messages;
  };
  const failure cases[] = {
      {"no such class", false, false, 0, {}},
      {"WM_NCCREATE answers FALSE", true, true, 0, {WM_NCCREATE, WM_NCDESTROY}},
      {"WM_CREATE answers -1", true, false, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const failure &c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the two answers are set below, as it resets both of them.
    use_host({});
    if (c.register_first)
      register_class();
    g_nccreate_refuses = c.nccreate_refuses;
    g_create_answer = c.create_answer;
    EXPECT_EQ(create_window(), nullptr);
    EXPECT_EQ(received_kinds(), c.messages);
    EXPECT_TRUE(observed().window_events.empty()) << "the host never had the window";
    EXPECT_EQ(platform::most_recent_window(), nullptr);
  }
}

TEST_F(user32_test, CreateWindowFollowsTheFaultPlan) {
  test_support::test_host_settings settings;
  // Fails the second call only. The nonzero 1 marks a failure and is not what the caller sees:
  // CreateWindowExA returns null.
  settings.faults = {{"CreateWindowExA", 2, 1}};
  use_host(settings);
  register_class();
  EXPECT_NE(create_window(), nullptr);
  EXPECT_EQ(create_window(), nullptr) << "the second call is planned to fail";
  EXPECT_NE(create_window(), nullptr);
}

TEST_F(user32_test, ShowWindowReportsTheEarlierVisibility) {
  HWND window = make_window();
  EXPECT_FALSE(ShowWindow(window, SW_SHOWDEFAULT)) << "a WS_POPUP without WS_VISIBLE starts hidden";
  // The result is the state before the call, not its success: TRUE here because the line above
  // showed the window, and TRUE again for SW_HIDE.
  EXPECT_TRUE(ShowWindow(window, SW_SHOWNORMAL));
  EXPECT_TRUE(ShowWindow(window, SW_HIDE));
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  EXPECT_TRUE(UpdateWindow(window));
}

TEST_F(user32_test, WmCloseThroughDefWindowProcDestroysTheWindow) {
  HWND window = make_window();
  g_quit_on_destroy = true;
  // Left in the queue on purpose: it must vanish with the window, or GetMessageA further down
  // would return it ahead of the quit.
  PostMessageA(window, WM_USER, 1, 2);
  MSG message;
  // WM_CLOSE is dispatched by hand and never queued, so it overtakes the WM_USER posted before it.
  message = {window, WM_CLOSE, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageA(&message), 0);

  EXPECT_EQ(received_kinds(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(observed().window_events, (std::vector<std::string>{"create 1024x768", "destroy"}));
  // The handle is dead for good, and what was posted to it went with it; the quit stays.
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  // A live window would answer 1234 to this message; for a dead handle the procedure is not
  // called.
  EXPECT_EQ(SendMessageA(window, WM_USER + 7, 0, 0), 0);
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, UINT(WM_QUIT));
  EXPECT_EQ(platform::most_recent_window(), nullptr);
}

TEST_F(user32_test, DestroyWindowInsideWmDestroyIsRefused) {
  struct reentrant {
    // A static member of a local struct can serve as the window procedure, which has to be a plain
    // function.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      // The wParam of the record carries the result of the nested DestroyWindow, 1 or 0. A nested
      // call that went ahead would also send a second WM_DESTROY and so leave a second record.
      if (message == WM_DESTROY)
        g_received.push_back({window, message, DestroyWindow(window) ? 1u : 0u, 0});
      return DefWindowProcA(window, message, wParam, lParam);
    }
  };
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = reentrant::procedure;
  window_class.lpszClassName = "Reentrant";
  RegisterClassA(&window_class);
  HWND window = create_window("Reentrant");
  EXPECT_TRUE(DestroyWindow(window));
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].wParam, 0u) << "the nested DestroyWindow failed";
  EXPECT_EQ(observed().window_events.size(), 2u) << "one creation, one destruction";
}

TEST_F(user32_test, DefWindowProcAnswers) {
  HWND window = make_window();
  // WM_NCCREATE is the exception among these messages: 0 would refuse the window. A procedure that
  // hands all of creation to DefWindowProcA therefore gets its window.
  EXPECT_EQ(DefWindowProcA(window, WM_NCCREATE, 0, 0), TRUE) << "creation goes on";
  for (UINT message : {WM_CREATE, WM_KEYDOWN, WM_LBUTTONDOWN, WM_DESTROY, WM_PAINT, WM_USER})
    EXPECT_EQ(DefWindowProcA(window, message, 0, 0), 0) << message;
  EXPECT_TRUE(g_received.empty()) << "DefWindowProcA sends nothing for these";
}

TEST_F(user32_test, SendMessageCallsTheProcedureAtOnce) {
  HWND window = make_window();
  EXPECT_EQ(SendMessageA(window, WM_USER + 7, 5, 6), 1234);
  EXPECT_EQ(g_received, (std::vector<received_message>{{window, WM_USER + 7, 5, 6}}));
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) << "nothing was queued";
}

// --- The message queue ---

TEST_F(user32_test, PeekWithNoRemoveLeavesTheMessageAndNeverBlocks) {
  HWND window = make_window();
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) << "empty: returns at once";
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

  PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
  for (int look = 0; look < 3; ++look) {
    // Cleared before each look, so values left by the previous look cannot pass for a fresh
    // answer.
    message = {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(message.wParam, WPARAM(VK_SPACE));
  }
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, UINT(WM_KEYDOWN));
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  // Two looks at the empty queue, three that leave the key, one that takes it and one that finds
  // nothing make 7. Looks that fail count too.
  EXPECT_EQ(observed().peeks, 7) << "the host hears of every PeekMessageA";
}

TEST_F(user32_test, PostedMessagesArriveInOrderWithTheirTime) {
  test_support::test_host_settings settings;
  settings.clock_start = 5000;
  use_host(settings);
  HWND window = make_window();
  const received_message posted[] = {
      {window, WM_KEYDOWN, VK_ESCAPE, 1},         {nullptr, WM_USER, 7, 8},
      {window, WM_LBUTTONDOWN, MK_LBUTTON, 0},    {window, WM_CLOSE, 0, 0},
      {window, WM_KEYDOWN, VK_SPACE, 0x40000001}, // an auto-repeat
  };
  for (const received_message &m : posted)
    EXPECT_TRUE(PostMessageA(m.window, m.message, m.wParam, m.lParam));

  // The clock may move between posts, so the stamps are only required to start at clock_start or
  // later and not to go back.
  DWORD previous_time = 5000;
  for (const received_message &expected : posted) {
    MSG message;
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
    EXPECT_EQ((received_message{message.hwnd, message.message, message.wParam, message.lParam}),
              expected);
    EXPECT_GE(message.time, previous_time) << "stamped with timeGetTime when posted";
    previous_time = message.time;
  }
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(user32_test, QuitComesAfterEverythingPostedAndOnlyOnce) {
  HWND window = make_window();
  PostMessageA(window, WM_USER, 1, 0);
  // The quit is posted between two messages but is no ordinary queue entry: it is handed out only
  // when no posted message is left. The order read is 1, 2, quit.
  PostQuitMessage(3);
  PostMessageA(window, WM_USER, 2, 0);

  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, UINT(WM_USER));
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.wParam, 2u);

  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, UINT(WM_QUIT)) << "PM_NOREMOVE leaves the quit waiting";
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, UINT(WM_QUIT));
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_EQ(message.wParam, 3u) << "the exit code";
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) << "taken once";
}

TEST_F(user32_test, GetMessageFailsWhenNoInputCanComeInsteadOfHanging) {
  make_window();
  MSG message;
  // No input is scripted, so a real wait would never end. The answer is -1, which a loop testing
  // only for nonzero would take for a message.
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), -1);
}

// A window system that shows windows only when `shows_windows`, and brings one key press when
// GetMessageA waits, then nothing more.
class one_key_windows final : public platform::host_windows {
public:
  bool shows_windows = true;
  int waits = 0;
  std::vector<HWND> destroyed;
  // True means that something may have arrived and the queue is worth another look; false means
  // that nothing more can come, which GetMessageA turns into -1. Only the first wait posts the
  // key.
  bool wait_for_input() override {
    if (waits++ > 0)
      return false;
    post_input(WM_KEYDOWN, VK_ESCAPE, 0);
    return true;
  }
  // Answering false makes CreateWindowExA undo the window and return null.
  bool window_created(HWND, int, int) override { return shows_windows; }
  void window_destroyed(HWND window) override { destroyed.push_back(window); }
  int desktop_width() override { return 0; }
  int desktop_height() override { return 0; }
  bool show_message_box(const char *, const char *) override { return false; }
  void cursor_visibility_changed(bool) override {}
};

TEST_F(user32_test, GetMessageWaitsForTheHostsInput) {
  one_key_windows host;
  // post_input hands its message to this sink, which puts it in the queue. The sink is set before
  // GetMessageA can wait, since the key is posted from inside that wait.
  host.set_input_sink(&platform::post_input_message);
  platform::set_host_windows(&host);
  // Made after the host is set, so this host is asked to show it. Input goes to the newest window,
  // so the key needs this one to exist.
  HWND window = make_window();
  MSG message;
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.wParam, WPARAM(VK_ESCAPE));
  EXPECT_EQ(host.waits, 1);
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), -1) << "the host can bring nothing more";
  // The host is a local variable: the window system has to let go of it before the test returns,
  // and the fixture's own host is put back for TearDown.
  platform::reset_window_system();
  platform::set_current_host(host_.get());
}

TEST_F(user32_test, AWindowTheHostCannotShowIsNotCreated) {
  one_key_windows host;
  host.shows_windows = false;
  platform::set_host_windows(&host);
  register_class();
  EXPECT_EQ(create_window(), nullptr);
  // The procedure saw the window come and go, as when WM_CREATE refuses it.
  ASSERT_FALSE(g_received.empty());
  // Only the end of the sequence is checked here: the window that the host turned down is taken
  // apart through its procedure.
  EXPECT_EQ(g_received.back().message, UINT(WM_NCDESTROY));
  // window_destroyed is kept for windows the host accepted, so creations and destructions pair up
  // on its side.
  EXPECT_TRUE(host.destroyed.empty()) << "the host never had it";
  EXPECT_EQ(platform::most_recent_window(), nullptr);
  platform::reset_window_system();
  platform::set_current_host(host_.get());
}

TEST_F(user32_test, FiltersByWindowAndRange) {
  HWND window = make_window();
  HWND other = create_window();
  // The wParam values 1 to 4 number the messages in the order posted, so a case can name the one
  // it expects.
  PostMessageA(other, WM_USER, 1, 0);
  PostMessageA(nullptr, WM_USER, 2, 0);
  PostMessageA(window, WM_KEYDOWN, 3, 0);
  PostMessageA(window, WM_LBUTTONDOWN, 4, 0);

  struct filter_case {
    const char *name;
    HWND window;
    UINT first, last;
    BOOL found;
    WPARAM wParam;
  };
  // Windows reads the handle -1 as a request for only those messages that were posted to no
  // window.
  const HWND thread_only = reinterpret_cast<HWND>(-1);
  const filter_case cases[] = {
      {"no filter: the oldest", nullptr, 0, 0, TRUE, 1},
      {"one window", window, 0, 0, TRUE, 3},
      {"messages posted to no window", thread_only, 0, 0, TRUE, 2},
      {"a range", nullptr, WM_MOUSEMOVE, WM_MBUTTONUP, TRUE, 4},
      {"a window and a range that miss", other, WM_KEYDOWN, WM_KEYUP, FALSE, 0},
      {"a handle that is no window", reinterpret_cast<HWND>(0x7777), 0, 0, FALSE, 0},
  };
  for (const filter_case &c : cases) {
    SCOPED_TRACE(c.name);
    MSG message{};
    // PM_NOREMOVE keeps all four messages queued, so no case depends on the ones before it. A
    // first and last of 0 mean no range; WM_MOUSEMOVE to WM_MBUTTONUP takes in WM_LBUTTONDOWN,
    // message 4.
    EXPECT_EQ(PeekMessageA(&message, c.window, c.first, c.last, PM_NOREMOVE), c.found);
    if (c.found) {
      EXPECT_EQ(message.wParam, c.wParam);
    }
  }
  MSG message;
  // The same bad handle that finds nothing in PeekMessageA is an error here.
  EXPECT_EQ(GetMessageA(&message, reinterpret_cast<HWND>(0x7777), 0, 0), -1);
}

TEST_F(user32_test, PostMessageRefusesDeadWindowsAndAFullQueue) {
  HWND window = make_window();
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
  int accepted = 0;
  // The bound of 20000 ends the loop even if the queue never refuses a message.
  while (PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0) && accepted < 20000)
    ++accepted;
  EXPECT_EQ(accepted, 10000) << "Windows' limit of waiting messages";
  MSG message;
  // Taking one message frees one place, enough for the post that follows.
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_TRUE(PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0)) << "room again";
}

TEST_F(user32_test, DispatchReachesTheClassProcedure) {
  HWND window = make_window();
  PostMessageA(window, WM_USER + 7, 11, 22);
  MSG message;
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_FALSE(TranslateMessage(&message)) << "not a key message";
  EXPECT_EQ(DispatchMessageA(&message), 1234) << "the procedure's answer";
  EXPECT_EQ(g_received, (std::vector<received_message>{{window, WM_USER + 7, 11, 22}}));

  MSG thread_message{nullptr, WM_USER, 0, 0, 0, {0, 0}};
  // The message has no window whose class could supply a procedure, so the answer is 0 and nothing
  // is recorded.
  EXPECT_EQ(DispatchMessageA(&thread_message), 0) << "no window, no procedure";
}

TEST_F(user32_test, TranslateMessagePostsTheCharacterOfAKey) {
  HWND window = make_window();
  struct key_case {
    UINT message;
    WPARAM key;
    UINT made; // 0: nothing is posted
    WPARAM character;
  };
  // Virtual key codes of letters are the capitals, but without Shift the character is lower-case:
  // 'Q' makes 'q'. Only key-down messages make characters, and an arrow key has none.
  const key_case cases[] = {
      {WM_KEYDOWN, VK_SPACE, WM_CHAR, ' '},
      {WM_KEYDOWN, VK_ESCAPE, WM_CHAR, 0x1B},
      {WM_KEYDOWN, 'Q', WM_CHAR, 'q'},
      {WM_KEYDOWN, '7', WM_CHAR, '7'},
      {WM_SYSKEYDOWN, 'X', WM_SYSCHAR, 'x'},
      {WM_KEYDOWN, VK_LEFT, 0, 0},
      {WM_KEYUP, VK_SPACE, 0, 0},
      {WM_LBUTTONDOWN, 0, 0, 0},
  };
  for (const key_case &c : cases) {
    SCOPED_TRACE(c.key);
    MSG key{window, c.message, c.key, 0x00390001, 0, {0, 0}};
    TranslateMessage(&key);
    MSG made;
    // The queue is checked rather than the result of TranslateMessage, which on Windows is nonzero
    // even for a key without a character. PM_REMOVE leaves the queue empty for the next case.
    ASSERT_EQ(PeekMessageA(&made, nullptr, 0, 0, PM_REMOVE), c.made != 0);
    if (c.made) {
      EXPECT_EQ(made.message, c.made);
      EXPECT_EQ(made.wParam, c.character);
      EXPECT_EQ(made.lParam, 0x00390001) << "the key's repeat count and scan code";
    }
  }
}

TEST_F(user32_test, PostedMessagesComeBeforeWaitingInput) {
  HWND window = make_window();
  // Host input and posted messages wait apart, and the posted ones are read first. The order here
  // is WM_USER, the space, the space's WM_CHAR, then 'A'.
  platform::post_input_message(WM_KEYDOWN, VK_SPACE, 0);
  platform::post_input_message(WM_KEYDOWN, 'A', 0);
  PostMessageA(window, WM_USER, 1, 0);
  MSG message;
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, UINT(WM_USER)) << "posted after the keys, read before them";
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.wParam, WPARAM(VK_SPACE));
  // The character is posted, not added to the input, which is why it overtakes the 'A' already
  // waiting.
  TranslateMessage(&message);
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, UINT(WM_CHAR)) << "the space's character before the next key";
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.wParam, WPARAM('A'));
}

// The intro's pump: one message per call, a quit swallowed.
TEST_F(user32_test, TheOneMessagePumpPattern) {
  HWND window = make_window();
  g_quit_on_destroy = true;
  PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageA(window, WM_CLOSE, 0, 0);
  auto pump_one = [] {
    MSG message;
    // Looking first means that GetMessageA below has a message to return and never waits. The
    // result says whether anything was handled, so a quit also counts as true.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE))
      return false;
    if (!GetMessageA(&message, nullptr, 0, 0))
      return true;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
  };
  EXPECT_TRUE(pump_one());
  EXPECT_EQ(received_kinds(), (std::vector<UINT>{WM_KEYDOWN}));
  // The first call also posted a WM_CHAR for the space, behind WM_CLOSE. Closing the window drops
  // that character, so the next call finds the quit at once.
  EXPECT_TRUE(pump_one());
  EXPECT_EQ(received_kinds(), (std::vector<UINT>{WM_KEYDOWN, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_TRUE(pump_one()) << "the quit is taken";
  EXPECT_FALSE(pump_one()) << "and nothing is left";
}

TEST_F(user32_test, HostInputGoesToTheNewestLiveWindow) {
  platform::post_input_message(WM_KEYDOWN, VK_ESCAPE, 0); // no window yet: dropped
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));

  register_class();
  HWND first = create_window();
  HWND second = CreateWindowExA(0, "Brevantic Intro", "", WS_POPUP, 100, 50, 320, 240, nullptr,
                                nullptr, nullptr, nullptr);
  // The low word is x and the high word y, relative to the window. With the window at (100, 50),
  // the click at (10, 20) lies at (110, 70) on the screen.
  platform::post_input_message(WM_LBUTTONDOWN, MK_LBUTTON, (20 << 16) | 10);
  // This first message is the click: the key sent before any window existed was not saved up for a
  // later one.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, second);
  EXPECT_EQ(message.lParam, LPARAM((20 << 16) | 10));
  EXPECT_EQ(message.pt.x, 110) << "pt is on the screen";
  EXPECT_EQ(message.pt.y, 70);

  DestroyWindow(second);
  platform::post_input_message(WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, first);
  EXPECT_EQ(message.pt.x, 110) << "the cursor stays where the click left it";
}

TEST_F(user32_test, ScriptedInputArrivesBeforeThePeekLooks) {
  test_support::test_host_settings settings;
  // The 2 counts PeekMessageA calls from 1: the first look finds nothing, and the key is delivered
  // within the second, before it searches the queue.
  settings.input = {{platform::scripted_input::at_peek, 2, WM_KEYDOWN, VK_ESCAPE, 0}};
  use_host(settings);
  HWND window = make_window();
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.wParam, WPARAM(VK_ESCAPE));
}

// --- Cursor, metrics, message box, icons ---

TEST_F(user32_test, ShowCursorKeepsADisplayCounter) {
  struct call {
    BOOL show;
    int count;
  };
  // The intro hides once at start and shows once for the error box; extra calls nest.
  const call calls[] = {{FALSE, -1}, {TRUE, 0},   {TRUE, 1},  {FALSE, 0},
                        {FALSE, -1}, {FALSE, -2}, {TRUE, -1}, {TRUE, 0}};
  for (const call &c : calls)
    EXPECT_EQ(ShowCursor(c.show), c.count);
  EXPECT_EQ(observed().cursor_changes, (std::vector<bool>{false, true, false, true}))
      << "the host hears only of changes of visibility";
}

TEST_F(user32_test, ScreenMetricsAreTheHostsDesktop) {
  test_support::test_host_settings settings;
  settings.desktop_width = 1920;
  settings.desktop_height = 1200;
  use_host(settings);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1200);
  // An index that is not known gives 0.
  EXPECT_EQ(GetSystemMetrics(4242), 0);
}

TEST_F(user32_test, MessageBoxGoesToTheHostAndToStderr) {
  HWND window = make_window();
  // Hiding and showing brings the counter back to 0, so the box must be recorded with a visible
  // cursor.
  ShowCursor(FALSE);
  ShowCursor(TRUE);
  testing::internal::CaptureStderr();
  int answer = MessageBoxA(window, "Error: -> SetDisplayMode <-\n\n\nDirectX Error:\n\nNone.\n\n",
                           "Brevantic Intro", MB_OK);
  std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDOK);
  ASSERT_EQ(observed().message_boxes.size(), 1u);
  EXPECT_EQ(observed().message_boxes[0].caption, "Brevantic Intro");
  EXPECT_EQ(observed().message_boxes[0].text,
            "Error: -> SetDisplayMode <-\n\n\nDirectX Error:\n\nNone.\n\n");
  EXPECT_TRUE(observed().message_boxes[0].cursor_visible);
  // The caption gets a line of its own. This text already ends in a newline and none is added; the
  // text in the next test has none and gets one.
  EXPECT_EQ(written,
            "Brevantic Intro\nError: -> SetDisplayMode <-\n\n\nDirectX Error:\n\nNone.\n\n");
}

TEST_F(user32_test, MessageBoxTextIsConvertedFromTheAnsiCodePage) {
  testing::internal::CaptureStderr();
  // The byte E4 is ä in the Western code page. The escape ends before the t, which is not a hex
  // digit.
  MessageBoxA(nullptr, "Kein Ger\xE4tekontext!", nullptr, MB_OK);
  std::string written = testing::internal::GetCapturedStderr();
  ASSERT_EQ(observed().message_boxes.size(), 1u);
  EXPECT_EQ(observed().message_boxes[0].caption, "Error") << "Windows' caption when none is given";
  EXPECT_EQ(observed().message_boxes[0].text, "Kein Ger\u00E4tekontext!");
  EXPECT_EQ(written, "Error\nKein Ger\u00E4tekontext!\n");
}

TEST_F(user32_test, StandardIconAndArrow) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  struct load_case {
    const char *name;
    // Holds cursors too: in the Windows headers HCURSOR is another name for HICON.
    HICON icon;
    bool found;
  };
  const load_case cases[] = {
      {"LoadIconA(null, IDI_APPLICATION)", LoadIconA(nullptr, IDI_APPLICATION), true},
      {"LoadCursorA(null, IDC_ARROW)", LoadCursorA(nullptr, IDC_ARROW), true},
      {"the module holds no icon 32512", LoadIconA(module, MAKEINTRESOURCEA(32512)), false},
      {"the module holds no cursors", LoadCursorA(module, IDC_ARROW), false},
      {"no such system icon", LoadIconA(nullptr, MAKEINTRESOURCEA(1)), false},
      {"no icon resources installed", LoadIconA(module, "IDI_MAIN_ICON"), false},
  };
  for (const load_case &c : cases)
    EXPECT_EQ(c.icon != nullptr, c.found) << c.name;
  EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), LoadIconA(nullptr, IDI_APPLICATION)) << "shared";
  // IDI_APPLICATION and IDC_ARROW are both resource number 32512, so icons and cursors must be
  // looked up separately.
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), LoadCursorA(nullptr, IDC_ARROW));
}

} // namespace
