// The sorvi program. Until the desktop shell is in place it only reports its version.

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("sorvi %s\n", SORVI_VERSION);
    return 0;
  }
  std::fprintf(stderr, "usage: sorvi --version\n");
  return 2;
}
