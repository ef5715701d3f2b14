// The program shell: the main routine with its stage order, the full-screen window and the one
// place where the show reads window messages.
#pragma once

#include <windows.h>

// Runs the whole program: 1 after an orderly end, 0 when the window could not be created or a
// set-up step failed (the error box has then been shown).
int run_intro(HINSTANCE instance, int show_command);

// Registers the window class and creates the topmost popup covering the desktop, hides the
// cursor and shows the window. Null when the window could not be created.
HWND create_main_window(HINSTANCE instance, int show_command);

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Handles at most one queued message and never blocks; a quit message is swallowed.
void pump_one_message();
