// The linker-wrapper flow: the first link's report, the work list made from
// it, the outlining pass and the final link on the rewritten copies.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pa/FileManager.h"

namespace pa {

// What the first link reported on its standard error.
struct LinkerReport {
  std::map<std::string, std::vector<std::string>> removedSections;  // file -> sections
  std::vector<std::string> claimed;
  std::vector<std::string> added;
  std::string otherMessages;
};

// The cross-reference table: symbol -> files, the defining file first.
std::map<std::string, std::vector<std::string>> parseCrossReference(const char *text);
// The linker's output file, from its "Linker output filename:" line.
std::string parseOutputFilename(const char *text);
LinkerReport parseLinkerStderr(const char *text);

// The command of the final link: the given command with the plugin's inputs
// exchanged for what it added and the rewritten copies for their inputs.
std::vector<std::string> buildSecondRunCommand(const std::vector<std::string> &given,
                                               const LinkerReport &report,
                                               const std::vector<TempFile> &tempFiles,
                                               const std::vector<std::string> &rewritten);

// The plugin's added files that the run may delete at its end: none with
// --keep; otherwise only regular files inside the temporary directory of the
// system or directly in the output file's directory.
std::vector<std::string> deletableAddedFiles(const std::vector<std::string> &added,
                                             const std::string &outputFile, bool keep);

// The whole linker-wrapper flow; returns the exit status.
int runLinkerFlow();

}  // namespace pa
