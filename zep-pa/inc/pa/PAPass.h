// The outlining pass over the temporary copies of a run.
#pragma once

#include <string>
#include <vector>

#include "pa/FileManager.h"

namespace pa {

// Reads every copy, outlines repeated sequences and rewrites the affected
// copies in place; the rewritten paths replace the list.  Returns 0.
int run_pa_pass(FileManager &files, std::vector<std::string> &rewritten);

}  // namespace pa
