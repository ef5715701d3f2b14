// The text of the box the intro shows for a failed DirectX call, as the tests expect it: the
// call's context, then the result's message.
#pragma once

#include "shell/error_box.h"

#include <string>

namespace test_support {

inline std::string directx_box_text(const std::string &context, HRESULT result) {
  return context + "\n\nDirectX Error:\n\n" + directx_error_text(result) + "\n\n";
}

} // namespace test_support
