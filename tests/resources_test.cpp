// The resource table: found by type and name, without regard to case.
#include "user32/resources.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

const unsigned char bitmap_bytes[] = {1, 2, 3};
const unsigned char icon_bytes[] = {4, 5};
// Two entries share the same bytes, so comparing contents could not tell them apart. The tests
// compare addresses: find_resource must return the table's own entry.
const platform::resource fixture_table[] = {
    {"BITMAP", "BACKGROUND", bitmap_bytes, sizeof bitmap_bytes},
    {"BITMAP", "F12X17_01", bitmap_bytes, sizeof bitmap_bytes},
    {"ICON", "IDI_MAIN_ICON", icon_bytes, sizeof icon_bytes},
};

class resources_test : public ::testing::Test {
protected:
  void SetUp() override { platform::set_resources(fixture_table, std::size(fixture_table)); }
  // The table is global to the process, so it is taken away again before another test runs.
  void TearDown() override { platform::set_resources(nullptr, 0); }
};

TEST_F(resources_test, FindsByTypeAndNameIgnoringCase) {
  struct lookup {
    const char *type;
    const char *name;
    const platform::resource *found;
  };
  // Besides case, these cover near misses, one character too long and one too short, so neither a
  // prefix nor an extension of a name may match.
  const lookup cases[] = {
      {"BITMAP", "BACKGROUND", &fixture_table[0]},
      {"bitmap", "background", &fixture_table[0]},
      {"Bitmap", "f12x17_01", &fixture_table[1]},
      {"ICON", "idi_main_icon", &fixture_table[2]},
      {"ICON", "BACKGROUND", nullptr}, // the name under another type
      {"BITMAP", "BACKGROUND2", nullptr},
      {"BITMAP", "BACKGROUN", nullptr},
      {"BITMAP", "", nullptr},
      {"BITMAP", nullptr, nullptr},
      {nullptr, "BACKGROUND", nullptr},
  };
  for (const lookup &c : cases)
    EXPECT_EQ(platform::find_resource(c.type, c.name), c.found)
        << (c.type ? c.type : "(null)") << " " << (c.name ? c.name : "(null)");
}

TEST_F(resources_test, AnEmptyTableHoldsNothing) {
  // A null table counts as empty whatever size comes with it; the 5 must not be used to read
  // entries.
  platform::set_resources(nullptr, 5);
  EXPECT_EQ(platform::find_resource("BITMAP", "BACKGROUND"), nullptr);
}

TEST_F(resources_test, LoadIconFindsIconResourcesByName) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  HICON icon = LoadIconA(module, "idi_main_icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(module, "IDI_MAIN_ICON"), icon) << "one shared handle";
  EXPECT_EQ(LoadIconA(module, "BACKGROUND"), nullptr) << "a bitmap is no icon";
  // This name exists and was just found through the real module, so the different instance value
  // alone must make the lookup fail.
  EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(0x5000), "IDI_MAIN_ICON"), nullptr)
      << "another module";
}

} // namespace
