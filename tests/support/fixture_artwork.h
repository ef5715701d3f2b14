// The eight bitmap resources the intro loads, made in the test at their real sizes: a
// background whose every pixel differs from its neighbours in the top bits of each channel, and
// the other seven in simple colours on pure-green grounds.
#pragma once

#include "support/packed_dib.h"
#include "support/whole_run.h"
#include "user32/resources.h"

#include <string>
#include <vector>

// The background's colour at (x, y) of its 320x240 picture.
bgr_pixel fixture_background_pixel(int x, int y);

// The table of all eight, less those named in `left_out`. The table's bytes live as long as the
// program.
std::vector<platform::resource> fixture_artwork(const std::vector<std::string> &left_out = {});

// A whole run that loads that table instead of the built-in artwork.
whole_run_options with_fixture_artwork(const std::vector<std::string> &left_out = {});
