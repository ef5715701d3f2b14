// Writes a program's man page with each setting's default as the program's own table says it:
// every "@default NAME@" of the page, NAME an option or a variable of a row, becomes that row's
// default. A name no row has, or a row without a default, is an error: the page cannot say a
// default the program does not have.
//   man_page intro|capture PAGE OUT
#include "capture/capture_options.h"
#include "desktop/intro_settings.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

template <typename Settings>
std::string default_of(const std::vector<platform::setting_row<Settings>> &rows,
                       const std::string &name) {
  for (const platform::setting_row<Settings> &row : rows)
    if ((row.option && name == row.option) || (row.variable && name == row.variable))
      return platform::default_said(row);
  return "";
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: man_page intro|capture PAGE OUT\n");
    return 2;
  }
  const std::string program = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream page;
  page << in.rdbuf();
  if (!in || (program != "intro" && program != "capture")) {
    std::fprintf(stderr, "man_page: cannot read %s for %s\n", argv[2], argv[1]);
    return 1;
  }
  const std::string marker = "@default ";
  std::string text = page.str(), out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(marker, from)) != std::string::npos;) {
    std::size_t end = text.find('@', at + marker.size());
    std::string name = text.substr(at + marker.size(), end - at - marker.size());
    std::string said = end == std::string::npos ? ""
                       : program == "intro"     ? default_of(desktop::intro_setting_rows(), name)
                                                : default_of(capture::capture_option_rows(), name);
    if (said.empty()) {
      std::fprintf(stderr, "man_page: %s names \"%s\", which has no default in the %s's table\n",
                   argv[2], name.c_str(), argv[1]);
      return 1;
    }
    out += text.substr(from, at - from) + said;
    from = end + 1;
  }
  out += text.substr(from);
  std::ofstream(argv[3], std::ios::binary) << out;
  return 0;
}
