// The fault plan: the Nth call of a named platform call returns a chosen result instead of
// doing its work. Hosts fill it (the test host from its script); platform calls consult it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

struct planned_fault {
  std::string call; // as the platform writes it: "SetDisplayMode", "CreateSurface", "BltFast"...
  int nth;          // 1 for the first call
  HRESULT result;   // what the call returns; for calls that return a handle or BOOL, any
                    // non-zero value makes the call fail as it would on its own
};

void set_fault_plan(std::vector<planned_fault> plan);
// Counts one call of `call`; returns the planned result for this call, or DD_OK (0) when none.
HRESULT fault_for_call(const char *call);

} // namespace platform
