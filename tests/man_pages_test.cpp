#include "capture/capture_options.h"
#include "desktop/intro_settings.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The arguments of a roff font macro (.B, .BI, .BR) run together, as the manual shows them:
// `.BI \-\-refresh " HZ"` is "--refresh HZ".
std::string shown_arguments(const std::string &arguments) {
  std::string shown;
  bool quoted = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    char c = arguments[i];
    if (c == '"')
      quoted = !quoted;
    else if (c == '\\' && i + 1 < arguments.size() && arguments[i + 1] == '-')
      shown += '-', ++i;
    else if (c != ' ' || quoted)
      shown += c;
  }
  return shown;
}

// The options a manual lists: the tag line of each .TP paragraph in its OPTIONS section.
std::vector<std::string> manual_options(const std::string &manual) {
  std::istringstream lines(manual);
  std::vector<std::string> options;
  bool in_options = false, tag_next = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH", 0) == 0)
      in_options = line == ".SH OPTIONS";
    else if (in_options && line == ".TP")
      tag_next = true;
    else if (tag_next) {
      tag_next = false;
      std::size_t space = line.find(' ');
      options.push_back(space == std::string::npos ? line : shown_arguments(line.substr(space)));
    }
  }
  return options;
}

// Each program's manual lists the options of its table, in the order of its --help, spelled as
// --help spells them; and --help lists every one.
TEST(ManPages, ListEachProgramsOptionsAsItsHelpDoes) {
  struct program_case {
    const char *manual;
    platform::option_list options;
    std::string help;
  };
  const program_case cases[] = {
      {"docs/man/brevantic-intro.6", platform::options_of(desktop::intro_setting_rows()),
       desktop::intro_usage()},
      {"docs/man/brevantic-capture.1", platform::options_of(capture::capture_option_rows()),
       capture::capture_usage()},
  };
  for (const program_case &c : cases) {
    SCOPED_TRACE(c.manual);
    std::vector<std::string> table;
    for (const platform::option_entry &entry : c.options) {
      table.push_back(platform::option_spelled(entry));
      EXPECT_NE(c.help.find("\n  " + table.back() + "  "), std::string::npos) << table.back();
    }
    EXPECT_EQ(
        manual_options(test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/" + c.manual)),
        table);
  }
}

} // namespace
