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

// Each manual's title line takes the version from the build: the page in docs/man/ names none of
// its own, and the one the build configures names the build's.
TEST(ManPages, NameTheBuildsVersion) {
  for (const char *manual : {"brevantic-intro.6", "brevantic-capture.1"}) {
    SCOPED_TRACE(manual);
    auto title = [](const std::string &page) { return page.substr(0, page.find('\n')); };
    EXPECT_NE(
        title(test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/docs/man/" + manual))
            .find("\"Brevantic Intro @PROJECT_VERSION@\""),
        std::string::npos);
    EXPECT_NE(title(test_support::read_file(std::string(BREVANTIC_BINARY_DIR) + "/man/" + manual))
                  .find("\"Brevantic Intro " BREVANTIC_VERSION "\""),
              std::string::npos);
  }
}

// A page's settings table, the one headed "| Option | Variable |": each row's options (the code
// spans of its first cell, "\|" read as the "|" it stands for) and the variable of its second.
struct table_row {
  std::vector<std::string> options;
  std::string variable;
  std::string default_cell; // the last cell, as written
};

std::vector<std::string> code_spans(const std::string &cell) {
  std::vector<std::string> spans;
  for (std::size_t open = cell.find('`'); open != std::string::npos;) {
    std::size_t close = cell.find('`', open + 1);
    if (close == std::string::npos)
      break;
    std::string span = cell.substr(open + 1, close - open - 1);
    for (std::size_t escape; (escape = span.find("\\|")) != std::string::npos;)
      span.erase(escape, 1);
    spans.push_back(span);
    open = cell.find('`', close + 1);
  }
  return spans;
}

std::vector<table_row> settings_table(const std::string &page,
                                      const std::string &heading = "| Option | Variable |") {
  std::istringstream lines(page);
  std::vector<table_row> rows;
  bool in_table = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(heading, 0) == 0) {
      in_table = true;
      std::getline(lines, line); // the separator row
      continue;
    }
    if (!in_table)
      continue;
    if (line.rfind("| ", 0) != 0)
      break;
    // Cells end at " | "; a "|" inside a code span is written "\|".
    std::size_t first_end = line.find(" | ", 2);
    std::size_t second_end = line.find(" | ", first_end + 3);
    std::vector<std::string> variable = code_spans(line.substr(first_end, second_end - first_end));
    // The default is the last cell: between the last two "|" that no "\\" escapes, trimmed.
    std::vector<std::size_t> bars;
    for (std::size_t i = 0; i < line.size(); ++i)
      if (line[i] == '|' && (i == 0 || line[i - 1] != '\\'))
        bars.push_back(i);
    std::string default_cell;
    if (bars.size() >= 2) {
      default_cell =
          line.substr(bars[bars.size() - 2] + 1, bars.back() - bars[bars.size() - 2] - 1);
      default_cell.erase(0, default_cell.find_first_not_of(' '));
      default_cell.erase(default_cell.find_last_not_of(' ') + 1);
    }
    rows.push_back({code_spans(line.substr(2, first_end - 2)), variable.empty() ? "" : variable[0],
                    default_cell});
  }
  return rows;
}

// The settings tables of the README and of docs/running.md list the intro's options in its
// rows' order, spelled as --help spells them, each beside the variable of the setting it sets
// and, where the setting's value is given with the option, the default its row says;
// --help and --version, which set nothing, are named on the page instead.
TEST(OptionTables, ListTheIntrosOptionsWithTheirVariables) {
  const auto &settings = desktop::intro_setting_rows();
  const platform::option_list options = platform::options_of(settings);
  for (const char *page_name : {"README.md", "docs/running.md"}) {
    SCOPED_TRACE(page_name);
    std::string page = test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/" + page_name);
    std::vector<std::string> expected, listed;
    for (const platform::option_entry &entry : options) {
      if (entry.row < 0)
        EXPECT_NE(page.find("--" + entry.name + "`"), std::string::npos) << entry.name;
      else
        expected.push_back(platform::option_spelled(entry));
    }
    for (const table_row &row : settings_table(page))
      for (const std::string &option : row.options) {
        listed.push_back(option);
        for (const platform::option_entry &entry : options)
          if (entry.row >= 0 && platform::option_spelled(entry) == option) {
            const char *variable = settings[entry.row].variable;
            EXPECT_EQ(row.variable, variable ? variable : "") << option;
            const std::string said = platform::default_said(settings[entry.row]);
            if (!entry.fixed_value && !said.empty())
              EXPECT_EQ(row.default_cell, "`" + said + "`") << option;
          }
      }
    EXPECT_EQ(listed, expected);
  }
}

// The capture's table of options in docs/recording.md gives each option's default as its row
// says it: a value in a code span, words as they are.
TEST(OptionTables, GiveTheCapturesDefaultsAsItsRowsSayThem) {
  const auto &rows = capture::capture_option_rows();
  const std::string page =
      test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/docs/recording.md");
  std::size_t defaults = 0;
  for (const table_row &listed : settings_table(page, "| Option | Meaning | Default |")) {
    if (listed.options.empty())
      continue;
    const std::string name = listed.options[0].substr(2, listed.options[0].find(' ') - 2);
    for (const auto &row : rows)
      if (row.option && name == row.option) {
        const std::string said = platform::default_said(row);
        const std::string expected =
            said.find(' ') == std::string::npos && !said.empty() ? "`" + said + "`" : said;
        EXPECT_EQ(listed.default_cell, expected) << name;
        defaults += !said.empty();
      }
  }
  EXPECT_GE(defaults, 6u) << "the table's rows were not found";
}

} // namespace
