// Writes the intro's music module: compose_music [output file], by default kavrin.dat.
#include "kavrin_score.h"

#include <cstdio>
#include <exception>

// Composes and encodes the whole module in memory before opening the output, so an exception there
// leaves an existing file untouched. A failed open, write or close, or an exception, is reported
// on stderr and gives exit status 1.
int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "kavrin.dat";
  try {
    std::vector<std::uint8_t> bytes = xm_writer::write(kavrin::compose());
    std::FILE *file = std::fopen(path, "wb");
    if (!file) {
      std::perror(path);
      return 1;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "%s: could not write the module\n", path);
      return 1;
    }
    std::printf("%s: %zu bytes\n", path, bytes.size());
  } catch (const std::exception &error) {
    std::fprintf(stderr, "compose_music: %s\n", error.what());
    return 1;
  }
  return 0;
}
