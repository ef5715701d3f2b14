#include "display/artwork.h"
#include "display/display.h"
#include "display/surfaces.h"
#include "music/music.h"
#include "opening/opening.h"
#include "shell/error_box.h"
#include "shell/run_log.h"
#include "shell/shell.h"
#include "show/pacing.h"
#include "show/roaming.h"

#include <ddraw.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR command_line,
                   int show_command) {
  (void)previous_instance;
  (void)command_line;
  // The exit status tells whether the run ended in order (0) or not (1).
  return run_intro(instance, show_command) == 1 ? 0 : 1;
}

int run_intro(HINSTANCE instance, int show_command) {
  // 1. The window.
  HWND window = create_main_window(instance, show_command);
  if (!window)
    return 0;

  // 2. The display.
  const char *context = "";
  HRESULT result = open_display(window, &context);
  if (result != DD_OK)
    return report_directx_error(window, result, context);

  // 3. The surface set.
  result = create_surface_set(&context);
  if (result != DD_OK)
    return report_directx_error(window, result, context);

  // 4. The artwork. A failed load has no DirectDraw result of its own: the box says "None.".
  if (!load_artwork(&context))
    return report_directx_error(window, DD_OK, context);

  // 5. The music start; it never ends the run.
  start_music();

  // 6. The opening sequence, each effect after the one before; a failed step goes to the error
  // box like the set-up, and the music plays on under it.
  typedef HRESULT (*opening_effect)(const char **context);
  const opening_effect opening[] = {run_fade_up, run_slide_in, run_logo_split, run_name_reveal};
  for (opening_effect effect : opening) {
    result = effect(&context);
    if (result != DD_OK)
      return report_directx_error(window, result, context);
  }

  // 7. The calibration and the show loop; from here on nothing is reported.
  init_roaming_state();
  run_calibration();
  run_show_loop();

  // 8. The orderly end: the music stops before the display is released, the log is written
  // after.
  stop_music();
  release_display();
  write_run_log();
  return 1;
}
