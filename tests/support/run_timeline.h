// Where the phases of a whole run fall in the sequence of flips, as the tests count them.
#pragma once

namespace test_support {

// Flips made by the opening sequence before the first calibration frame: the fade-up, the
// slide-in, the logo split and the name reveal: 20 + 80 + 80 + 14 at 24 bits, 1 + 80 + 80 + 14
// at 16.
inline int opening_flip_count(bool mode24) { return mode24 ? 194 : 175; }

} // namespace test_support
