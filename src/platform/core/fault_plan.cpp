#include "fault_plan.h"

#include <map>
#include <utility>

namespace platform {
namespace {
std::vector<planned_fault> g_plan;
std::map<std::string, int> g_call_counts;
} // namespace

void set_fault_plan(std::vector<planned_fault> plan) {
  g_plan = std::move(plan);
  g_call_counts.clear();
}

HRESULT fault_for_call(const char *call) {
  if (g_plan.empty())
    return 0;
  int count = ++g_call_counts[call];
  for (const planned_fault &fault : g_plan)
    if (fault.nth == count && fault.call == call)
      return fault.result;
  return 0;
}

} // namespace platform
