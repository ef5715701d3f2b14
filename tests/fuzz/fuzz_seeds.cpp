// Writes the fuzzers' first inputs from our own files: the bitmaps as the resource compiler
// builds them in (without the file header), the icons, kavrin.dat with small modules that the
// composer's XM writer makes, and a few settings and command lines as users write them.
//   fuzz_seeds SOURCE_DIR OUTPUT_DIR
#include "support/xm_fixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string read_bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_seed(const std::filesystem::path &folder, const std::string &name,
                const std::string &bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds SOURCE_DIR OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path source = argv[1], out = argv[2];
  for (const char *folder : {"resources", "tests/fixtures/resources"})
    for (const auto &entry : std::filesystem::directory_iterator(source / folder)) {
      std::string name = entry.path().filename().string();
      std::string bytes = read_bytes(entry.path());
      if (entry.path().extension() == ".bmp" && bytes.size() > 14)
        write_seed(out / "bitmap", name, bytes.substr(14)); // a resource holds no file header
      else if (entry.path().extension() == ".ico")
        write_seed(out / "icon", name, bytes);
    }

  write_seed(out / "music", "kavrin.dat", read_bytes(source / "kavrin.dat"));
  write_seed(out / "music", "tone_restart_1.xm", as_string(tone_song(1)));
  write_seed(out / "music", "tone_restart_0.xm", as_string(tone_song(0)));
  write_seed(out / "music", "protracker.mod", as_string(protracker_module()));

  write_seed(out / "settings", "defaults",
             "BREVANTIC_WINDOWED=0\nBREVANTIC_REFRESH=60\nBREVANTIC_DEPTHS=24,16\n"
             "BREVANTIC_16BIT_LAYOUT=565\n");
  write_seed(out / "settings", "sixteen",
             "BREVANTIC_WINDOWED=1\nBREVANTIC_REFRESH=50\nBREVANTIC_DEPTHS=16\n"
             "BREVANTIC_16BIT_LAYOUT=555\nBREVANTIC_FRAME_STATS=stats.txt\n");
  write_seed(out / "settings", "page",
             "BREVANTIC_VIRTUAL_CLOCK=1\nBREVANTIC_HOLD_AT=120,480\nBREVANTIC_REFRESH=1000\n");

  using namespace std::string_literals;
  write_seed(out / "capture_arguments", "readme",
             "--frames\0"s
             "600\0--key\0400:space\0--video\0intro.mp4\0out"s);
  write_seed(out / "capture_arguments", "inputs",
             "--depth\0"s
             "555\0--refresh\0"s
             "50\0--click\0"s
             "10\0--key\0"s
             "3:escape\0out"s);
  write_seed(out / "capture_arguments", "help", "--help");
  return 0;
}
