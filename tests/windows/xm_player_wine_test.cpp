// The XM player's waveOut output on its own under Wine: xm_player_check.exe calls the six xm_
// operations as the intro does and checks what they leave behind.
#include "windows/under_wine.h"

namespace {

TEST_F(UnderWine, XmPlayerPlaysThroughWaveOutOnAThreadOfItsOwn) {
  std::string output;
  int status = wine_->run(WINDOWS_XM_PLAYER_CHECK, 60, output);
  EXPECT_EQ(status, 0) << output;
}

} // namespace
