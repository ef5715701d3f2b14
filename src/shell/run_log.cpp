#include "shell/run_log.h"

#include "shell/flags.h"
#include "show/pacing.h"

#include <cstdarg>
#include <cstdio>

namespace {
// The log is a Windows text file: every line ends in CR LF. It is opened in binary mode and each
// line feed is written as CR LF here, so that its bytes are the same on every platform.
void write_log_text(std::FILE *log, const char *format, ...) {
  char text[128];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  for (const char *c = text; *c; ++c) {
    if (*c == '\n')
      std::fputc('\r', log);
    std::fputc(*c, log);
  }
}
} // namespace

void write_run_log() {
  std::FILE *log = std::fopen("kavrin.log", "w+b");
  if (!log)
    return;
  write_log_text(log, "### Brevantic Intro Logfile ###\n\n");
  write_log_text(log, " - Videomode : ");
  write_log_text(log, g_mode24 ? "320x240x24bpp support.\n" : "320x240x16bpp support.\n");
  write_log_text(log, " - Soundmode : ");
  write_log_text(log, g_sound_on ? "Sound is on.\n" : "Sound is off.\n");
  write_log_text(log, " - FPS (frames per second) : %i\n", fps_rate);
  write_log_text(log, " - FPSW (frames per second wait) : %i\n\n", fps_wait);
  write_log_text(log, "### End of Logfile ###");
  std::fclose(log);
}
