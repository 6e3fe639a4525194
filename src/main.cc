// The sorvi program. Until the desktop shell is in place it reports its version and
// runs the command-line door.

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cli_door.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("sorvi %s\n", SORVI_VERSION);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "invoke") == 0) {
    const std::vector<std::string_view> words(argv + 2, argv + argc);
    return sorvi::platform::run_cli_door(words);
  }
  std::fprintf(stderr, "usage: sorvi --version | sorvi invoke ...\n");
  return 2;
}
