#include "core/fault_plan.h"

#include <ddraw.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FaultPlan, FailsOnlyTheNthCallOfTheNamedCall) {
  platform::set_fault_plan({{"CreateSurface", 3, DDERR_OUTOFVIDEOMEMORY}});
  EXPECT_EQ(platform::fault_for_call("CreateSurface"), DD_OK);
  EXPECT_EQ(platform::fault_for_call("Flip"), DD_OK);
  EXPECT_EQ(platform::fault_for_call("CreateSurface"), DD_OK);
  EXPECT_EQ(platform::fault_for_call("CreateSurface"), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(platform::fault_for_call("CreateSurface"), DD_OK);
  platform::set_fault_plan({});
}

TEST(FaultPlan, AChooserSeesEveryCallWithItsNumberUntilAPlanReplacesIt) {
  std::vector<std::string> seen;
  platform::set_fault_chooser([&](const char *call, int nth) -> HRESULT {
    seen.push_back(std::string(call) + " " + std::to_string(nth));
    return std::string(call) == "Flip" && nth == 2 ? DDERR_SURFACELOST : DD_OK;
  });
  EXPECT_EQ(platform::fault_for_call("Flip"), DD_OK);
  EXPECT_EQ(platform::fault_for_call("BltFast"), DD_OK);
  EXPECT_EQ(platform::fault_for_call("Flip"), DDERR_SURFACELOST);
  EXPECT_EQ(seen, (std::vector<std::string>{"Flip 1", "BltFast 1", "Flip 2"}));
  platform::set_fault_plan({});
  EXPECT_EQ(platform::fault_for_call("Flip"), DD_OK);
  EXPECT_EQ(seen.size(), 3u) << "the plan took the chooser's place";
}

} // namespace
