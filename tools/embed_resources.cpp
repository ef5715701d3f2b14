// Turns a resource list (.rc) into C++ data: the table of platform::resource that LoadImageA and
// LoadIconA search. Each BITMAP becomes its .bmp file without the 14-byte file header (a packed
// DIB, as a resource compiler stores it); each ICON is its .ico file whole.
//
//   embed_resources <list.rc> <output.cpp> <output.d> [<table> <count>]
//
// The files the list names must lie beside it. The depfile names the list and every file it
// read, so the build regenerates the data when any of them changes.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct resource_entry {
  std::string name;
  std::string type; // BITMAP or ICON
  std::string file; // as the list names it
  std::filesystem::path path;
  std::vector<unsigned char> data;
  int line;
};

struct token {
  std::string text;
  bool quoted;
};

[[noreturn]] void fail(const std::string &where, const std::string &what) {
  std::fprintf(stderr, "embed_resources: %s: %s\n", where.c_str(), what.c_str());
  std::exit(1);
}

std::string upper(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::vector<unsigned char>> read_bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The list's lines with comments blanked out (line breaks kept, so line numbers stay true),
// split into tokens: quoted strings ("" stands for one quote), commas, and runs of other text.
std::vector<std::vector<token>> tokenize(const std::string &text, const std::string &list_name) {
  std::vector<std::vector<token>> lines(1);
  std::size_t i = 0;
  auto here = [&] { return list_name + ":" + std::to_string(lines.size()); };
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      lines.emplace_back();
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n')
        ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string::npos)
        fail(here(), "a comment that never ends");
      for (std::size_t j = i; j < end; ++j)
        if (text[j] == '\n')
          lines.emplace_back();
      i = end + 2;
    } else if (c == '"') {
      std::string value;
      ++i;
      for (;;) {
        if (i >= text.size() || text[i] == '\n')
          fail(here(), "a string that never ends");
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          value += '"';
          i += 2;
        } else if (text[i] == '"') {
          ++i;
          break;
        } else {
          value += text[i++];
        }
      }
      lines.back().push_back({value, true});
    } else if (c == ',') {
      lines.back().push_back({",", false});
      ++i;
    } else {
      std::size_t start = i;
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
             text[i] != '"' && text[i] != ',' && text.compare(i, 2, "//") != 0 &&
             text.compare(i, 2, "/*") != 0)
        ++i;
      lines.back().push_back({text.substr(start, i - start), false});
    }
  }
  return lines;
}

// Only a plain file name: nothing that could reach outside the list's folder.
bool is_plain_file_name(const std::string &name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::uint32_t read_u32(const std::vector<unsigned char> &bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A .bmp whose pixels follow its header and colour table directly, so that dropping the file
// header leaves a packed DIB.
void check_bitmap(const resource_entry &entry, const std::string &where) {
  const std::vector<unsigned char> &bytes = entry.data;
  if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M')
    fail(where, entry.file + ": not a BMP file");
  std::uint32_t pixels_at = read_u32(bytes, 10);
  std::uint32_t header_size = read_u32(bytes, 14);
  std::uint16_t bit_count = static_cast<std::uint16_t>(bytes[28] | bytes[29] << 8);
  std::uint64_t colours = read_u32(bytes, 46);
  if (colours == 0 && bit_count <= 8)
    colours = std::uint64_t(1) << bit_count;
  if (pixels_at != 14 + header_size + colours * 4)
    fail(where, entry.file + ": the pixels do not follow the header directly");
}

void check_icon(const resource_entry &entry, const std::string &where) {
  const std::vector<unsigned char> &bytes = entry.data;
  if (bytes.size() < 6 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0 ||
      (bytes[4] == 0 && bytes[5] == 0))
    fail(where, entry.file + ": not an ICO file");
}

// Memory and loading options a resource statement may carry; they change nothing here.
bool is_memory_option(const std::string &word) {
  static const char *const options[] = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                        "MOVEABLE", "DISCARDABLE", "PURE",
                                        "IMPURE",   "SHARED",      "NONSHARED"};
  for (const char *option : options)
    if (upper(word) == option)
      return true;
  return false;
}

std::vector<resource_entry> read_list(const std::filesystem::path &list_path) {
  auto text = read_bytes(list_path);
  if (!text)
    fail(list_path.string(), "cannot read the resource list");
  std::string list_name = list_path.string();
  std::vector<std::vector<token>> lines =
      tokenize(std::string(text->begin(), text->end()), list_name);

  std::vector<resource_entry> entries;
  std::map<std::pair<std::string, std::string>, int> seen;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::vector<token> &tokens = lines[index];
    int line = static_cast<int>(index) + 1;
    std::string where = list_name + ":" + std::to_string(line);
    if (tokens.empty())
      continue;
    // Preprocessor lines (#include, #pragma code_page) define no resources.
    if (!tokens[0].quoted && tokens[0].text[0] == '#')
      continue;
    if (!tokens[0].quoted && upper(tokens[0].text) == "LANGUAGE")
      continue; // every resource is found by name alone, whatever its language
    if (tokens.size() < 3)
      fail(where, "expected: name type \"file\"");

    resource_entry entry;
    entry.name = tokens[0].text;
    entry.type = upper(tokens[1].text);
    entry.line = line;
    if (tokens[1].quoted || (entry.type != "BITMAP" && entry.type != "ICON"))
      fail(where, "resource type " + tokens[1].text + " is not supported (BITMAP, ICON)");
    // Unquoted, a name that begins with a digit is a number; quoted, it is a name.
    if (entry.name.empty() ||
        (!tokens[0].quoted && std::isdigit(static_cast<unsigned char>(entry.name[0]))))
      fail(where, "resource name " + entry.name + " is not supported: use a name, not a number");
    for (std::size_t t = 2; t + 1 < tokens.size(); ++t)
      if (tokens[t].quoted || !is_memory_option(tokens[t].text))
        fail(where, "unexpected " + tokens[t].text);
    entry.file = tokens.back().text;
    if (!is_plain_file_name(entry.file))
      fail(where,
           entry.file + ": the file must lie beside the resource list (no folders, no '..')");
    if (!seen.emplace(std::make_pair(entry.type, upper(entry.name)), line).second)
      fail(where, entry.type + " " + entry.name + " is listed twice");

    entry.path = list_path.parent_path() / entry.file;
    auto data = read_bytes(entry.path);
    if (!data || std::filesystem::is_directory(entry.path))
      fail(where, entry.file + ": no such file beside the resource list");
    entry.data = std::move(*data);
    if (entry.type == "BITMAP") {
      check_bitmap(entry, where);
      entry.data.erase(entry.data.begin(), entry.data.begin() + 14);
    } else {
      check_icon(entry, where);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string c_string(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string generate(const std::vector<resource_entry> &entries, const std::string &list_name,
                     const std::string &table, const std::string &count) {
  std::ostringstream out;
  out << "// Made by embed_resources from " << list_name << "; edit the list, not this file.\n"
      << "#include \"user32/resources.h\"\n\n"
      << "namespace platform {\n"
      << "extern const resource " << table << "[];\n"
      << "extern const std::size_t " << count << ";\n\n"
      << "namespace {\n";
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "// " << entries[i].type << " " << entries[i].name << " from " << entries[i].file
        << "\nconst unsigned char resource_" << i << "[] = {";
    const std::vector<unsigned char> &data = entries[i].data;
    std::string line;
    for (std::size_t b = 0; b < data.size(); ++b) {
      if (b % 16 == 0) {
        out << line << "\n   ";
        line.clear();
      }
      line += " 0x";
      line += digits[data[b] >> 4];
      line += digits[data[b] & 15];
      line += ',';
    }
    out << line << "\n};\n";
  }
  out << "} // namespace\n\n";
  // An empty list still makes a table: one unused entry, and a count of 0.
  out << "const resource " << table << "[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i)
    out << "    {" << c_string(entries[i].type) << ", " << c_string(entries[i].name)
        << ", resource_" << i << ", sizeof resource_" << i << "},\n";
  if (entries.empty())
    out << "    {\"\", \"\", nullptr, 0},\n";
  out << "};\n"
      << "const std::size_t " << count << " = " << entries.size() << ";\n\n"
      << "} // namespace platform\n";
  return out.str();
}

// Make syntax: spaces and '#' escaped with a backslash, '$' doubled.
std::string depfile_path(const std::filesystem::path &path) {
  std::string out;
  for (char c : path.string()) {
    if (c == ' ' || c == '#' || c == '\\')
      out += '\\';
    if (c == '$')
      out += '$';
    out += c;
  }
  return out;
}

void write_file(const std::filesystem::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out)
    fail(path.string(), "cannot write");
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 6) {
    std::fputs("usage: embed_resources <list.rc> <output.cpp> <output.d> [<table> <count>]\n",
               stderr);
    return 2;
  }
  std::filesystem::path list_path = argv[1];
  std::filesystem::path output = argv[2];
  std::filesystem::path depfile = argv[3];
  std::string table = argc == 6 ? argv[4] : "embedded_resources";
  std::string count = argc == 6 ? argv[5] : "embedded_resource_count";

  std::vector<resource_entry> entries = read_list(list_path);
  write_file(output, generate(entries, list_path.filename().string(), table, count));

  std::string dependencies = depfile_path(output) + ": " + depfile_path(list_path);
  for (const resource_entry &entry : entries)
    dependencies += " \\\n  " + depfile_path(entry.path);
  write_file(depfile, dependencies + "\n");
  return 0;
}
