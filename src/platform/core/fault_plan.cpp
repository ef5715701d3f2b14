#include "fault_plan.h"

#include <map>
#include <utility>

namespace platform {
namespace {
std::vector<planned_fault> g_plan;
fault_chooser g_chooser;
std::map<std::string, int> g_call_counts;
} // namespace

void set_fault_plan(std::vector<planned_fault> plan) {
  g_plan = std::move(plan);
  g_chooser = nullptr;
  g_call_counts.clear();
}

void set_fault_chooser(fault_chooser chooser) {
  g_plan.clear();
  g_chooser = std::move(chooser);
  g_call_counts.clear();
}

HRESULT fault_for_call(const char *call) {
  // Without a plan a call costs one test: BltFast runs hundreds of times a frame.
  if (g_plan.empty() && !g_chooser)
    return 0;
  int count = ++g_call_counts[call];
  if (g_chooser)
    return g_chooser(call, count);
  for (const planned_fault &fault : g_plan)
    if (fault.nth == count && fault.call == call)
      return fault.result;
  return 0;
}

} // namespace platform
