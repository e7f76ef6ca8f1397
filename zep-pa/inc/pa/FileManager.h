// The temporary copies of the inputs that the outlining pass rewrites, in a
// private directory of their own.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "pa/InputEntry.h"

namespace pa {

struct TempFile {
  std::string tempPath;
  std::string inputPath;  // the plain object it stands for; empty for an archive member
  std::set<std::string> removedSections;
};

class FileManager {
 public:
  // The directory goes beside the output file (the current directory when the
  // name has no directory part); the copies are made at once.
  FileManager(WorkList &workList, const std::string &outputFile);
  ~FileManager();
  FileManager(const FileManager &) = delete;
  FileManager &operator=(const FileManager &) = delete;

  // The directory that holds the temporary directory: the output file's
  // directory part, or "." when it has none.
  static std::string baseDirFor(const std::string &outputFile);

  void setKeep(bool keep) { keep_ = keep; }
  const std::vector<TempFile> &tempFiles() const { return tempFiles_; }
  const std::string &baseDir() const { return baseDir_; }
  const std::string &tempDir() const { return tempDir_; }
  // The temporary directory, "/" and the last component of the name.
  std::string tempPathFor(const std::string &name) const;

 private:
  void createTempFiles();
  void makeDirectory();
  // Removes the copies and the directory this run made.
  void removeTemps();
  // A path not yet used by this run: a counter goes before the extension of
  // a second input with the same name.
  std::string uniquePath(const std::string &path);
  void copyContents(std::istream &in, uint32_t count, const std::string &path);

  WorkList &workList_;
  std::string baseDir_;
  std::string tempDir_;
  std::vector<TempFile> tempFiles_;
  std::set<std::string> usedPaths_;
  bool keep_ = false;
  bool directoryMade_ = false;
};

// Removes every named file (or empty directory), ignoring failures; the list
// is consumed.
void removeFiles(std::vector<std::string> &paths);

// Removes the named files when it goes out of scope.
class FileRemover {
 public:
  explicit FileRemover(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  ~FileRemover() { removeFiles(paths_); }
  FileRemover(const FileRemover &) = delete;
  FileRemover &operator=(const FileRemover &) = delete;

 private:
  std::vector<std::string> paths_;
};

}  // namespace pa
