// brevantic-intro as a screensaver's hack: XScreenSaver (and xsecurelock, MATE's and Xfce's
// screensavers) start it with the window to draw into, in $XSCREENSAVER_WINDOW or by
// -window-id ID, or with -root for the root window, and end it with SIGTERM. The intro then
// draws into that window, scaled as it would be full screen, silent unless asked, taking no
// input (the screensaver's is the input), with its run log in the state folder.
#pragma once

#include "desktop/intro_settings.h"

#include <string>
#include <vector>

namespace desktop {

// The screensavers' spellings of the hack's options made the program's own: -root is --root, and
// -window-id ID or --window-id ID (=ID too) is --screensaver-window ID, a name that leaves
// --window's abbreviations (--win) unambiguous. Every other argument as it is.
std::vector<std::string> hack_arguments(const std::vector<std::string> &arguments);

// An X window id as the screensavers write it: decimal, or hexadecimal after 0x. Zero, a sign,
// spaces or anything past 32 bits is refused.
bool parse_window_id(const std::string &text, unsigned long &window);

// Whether the settings make the run a hack's: a window named, or the root window asked for.
bool runs_as_hack(const intro_settings &settings);

// Settles a hack's run: the root window's id for --root without a named window (false, with the
// reason in `error`, when there is no X display to ask), the sound off unless --sound asked for
// it, the run log in the state folder, and SIGTERM left to end the process at once, whatever
// the screensaver's own handling of it was when it started the hack.
bool settle_hack_run(intro_settings &settings, std::string &error);

} // namespace desktop
