// Where the phases of a whole run fall in the sequence of flips, as the tests count them.
#pragma once

namespace test_support {

// Flips made by the opening sequence before the first calibration frame: the fade-up, the
// slide-in, the logo split and the name reveal (0 while the run has no opening).
inline int opening_flip_count(bool mode24) {
  (void)mode24;
  return 0;
}

} // namespace test_support
