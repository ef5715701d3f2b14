// Installing a whole host: above both the host parts and USER32, which receives its input.
#include "host/host.h"
#include "user32/input.h"

namespace platform {

void set_current_host(host *whole) {
  set_host_display(whole);
  set_host_windows(whole);
  set_host_clock(whole);
  set_host_debug_output(whole);
  set_host_audio(whole);
  if (whole)
    whole->set_input_sink(&post_input_message);
}

} // namespace platform
