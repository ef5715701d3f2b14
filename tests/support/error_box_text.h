// The box the intro shows for a failed DirectX call, as the tests expect it: the call's context,
// then the result's message, and the state of the run around it.
#pragma once

#include "shell/error_box.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <string>

namespace test_support {

inline std::string directx_box_text(const std::string &context, HRESULT result) {
  return context + "\n\nDirectX Error:\n\n" + directx_error_text(result) + "\n\n";
}

// A whole run that a failed DirectX call ended: exit status 1 after one box naming the call and
// its result, shown with the cursor visible and the display given back; no run log.
inline void expect_directx_failure(const whole_run_result &run, const std::string &context,
                                   HRESULT result) {
  EXPECT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.observed.message_boxes.size(), 1u) << run.stderr_text;
  const test_support::observed_message_box &box = run.observed.message_boxes[0];
  EXPECT_EQ(box.caption, "Brevantic Intro");
  EXPECT_EQ(box.text, directx_box_text(context, result));
  EXPECT_TRUE(box.cursor_visible);
  EXPECT_FALSE(box.display_taken);
  EXPECT_FALSE(run.log_written);
}

} // namespace test_support
