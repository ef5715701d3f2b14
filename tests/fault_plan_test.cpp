#include "core/fault_plan.h"

#include <ddraw.h>
#include <gtest/gtest.h>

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

} // namespace
