#include "pa/PAPass.h"

namespace pa {

// Nothing is outlined yet: the copies stay as they were made.
int run_pa_pass(FileManager &, std::vector<std::string> &rewritten) {
  rewritten.clear();
  return 0;
}

}  // namespace pa
