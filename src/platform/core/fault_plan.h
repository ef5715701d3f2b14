// The fault plan: the Nth call of a named platform call returns a chosen result instead of
// doing its work. Hosts fill it (the virtual host from its settings); platform calls consult it.
#pragma once

#include <windows.h>

#include <functional>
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

// Instead of a fixed plan, a chooser asked at every call that can fail, with the call's name and
// its 1-based number among the calls of that name; it answers with the call's result (0: the
// call does its work). A sweep uses it to count the calls and to fail each of them in turn.
// Installing a plan or an empty chooser removes it.
using fault_chooser = std::function<HRESULT(const char *call, int nth)>;
void set_fault_chooser(fault_chooser chooser);

// Counts one call of `call`; returns the planned result for this call, or DD_OK (0) when none.
HRESULT fault_for_call(const char *call);

} // namespace platform
