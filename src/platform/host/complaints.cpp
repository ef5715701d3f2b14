#include "host/complaints.h"

#include <cstdio>

namespace platform {
namespace {

const char *g_program_name = "brevantic-intro";

} // namespace

void set_program_name(const char *name) { g_program_name = name; }

const char *program_name() { return g_program_name; }

std::string complaint(const std::string &what) {
  return std::string(g_program_name) + ": " + what + "\n";
}

void complain(const std::string &what) { std::fputs(complaint(what).c_str(), stderr); }

} // namespace platform
