// Runs a program as a child process and hands back its exit status and what
// it wrote on its standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace pa {

class PARunner {
 public:
  PARunner() = default;
  // Runs args[0] (looked up on PATH when it holds no slash) with args as its
  // argument vector.  Each text comes back ending in one zero byte.
  int Run(const std::vector<std::string> &args, std::vector<char> &out, std::vector<char> &err);

 private:
  void OpenPipe(int index, int fd);
  void RestoreOrigFds();
  int SpawnChildProcess(const std::vector<std::string> &args);
  int Wait();
  bool ClosePipes();
  void Read(std::vector<char> &out, std::vector<char> &err);

  int child_ = -1;
  int readEnd_[3] = {-1, -1, -1};
  int saved_[3] = {-1, -1, -1};
};

// Reads the descriptor to its end; false after a failed read.
bool ReadPipe(int fd, std::vector<char> &bytes);

}  // namespace pa
