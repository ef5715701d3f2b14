// MessageBoxA: shown by the host where a desktop exists, and always written to stderr so that a
// run without one still tells what went wrong.
#include "kernel32/code_page.h"

#include "host/host.h"

#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  (void)hWnd;
  (void)uType; // only MB_OK is used: the box has one button, and the answer is IDOK
  std::string caption = platform::ansi_to_utf8(lpCaption ? lpCaption : "Error");
  std::string text = platform::ansi_to_utf8(lpText ? lpText : "");
  std::string report = caption + "\n" + text;
  if (report.back() != '\n')
    report += '\n';
  std::fputs(report.c_str(), stderr);
  platform::current_windows().show_message_box(caption.c_str(), text.c_str());
  return IDOK;
}
