// What the fuzz targets of the programs that read a file share: the file
// each input is written to before the program reads it.
#ifndef ZV_FUZZ_INPUT_H
#define ZV_FUZZ_INPUT_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Writes the input to a file of the run, made once with the suffix given,
// and answers its path; NULL when it cannot be written.
inline const char *fuzz_writeInput(const uint8_t *data, size_t size, const char *suffix) {
  static std::string path = [suffix] {
    std::string name = std::string("/tmp/zvfuzzXXXXXX") + suffix;
    int fd = mkstemps(name.data(), static_cast<int>(std::string(suffix).size()));
    if (fd < 0) abort();
    close(fd);
    return name;
  }();
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  fwrite(data, 1, size, f);
  fclose(f);
  return path.c_str();
}

#endif
