#include "pa/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "pa/PAElf.h"
#include "pa/PAException.h"

namespace pa {

namespace {

std::string lastComponent(const std::string &name) {
  size_t sep = name.find_last_of("/\\");
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

// A member name may hold separators; in a copy's name they become '_' so that
// the copy stays inside the temporary directory.
std::string flatName(std::string name) {
  for (char &c : name)
    if (c == '/' || c == '\\') c = '_';
  return name;
}

}  // namespace

FileManager::FileManager(WorkList &workList, const std::string &outputFile)
    : workList_(workList), baseDir_(baseDirFor(outputFile)) {
  tempDir_ = baseDir_ + "/__pa_temp_" + std::to_string(::getpid());
  // An input that cannot be copied ends the run before any destructor
  // would run: the copies made so far and the directory go now.
  try {
    createTempFiles();
  } catch (...) {
    removeTemps();
    throw;
  }
  keep_ = false;
}

std::string FileManager::baseDirFor(const std::string &outputFile) {
  size_t sep = outputFile.find_last_of("/\\");
  if (outputFile.empty() || sep == std::string::npos) return ".";
  return outputFile.substr(0, sep);
}

FileManager::~FileManager() {
  if (!keep_) removeTemps();
}

void FileManager::removeTemps() {
  for (const TempFile &t : tempFiles_) ::unlink(t.tempPath.c_str());
  tempFiles_.clear();
  if (directoryMade_) ::rmdir(tempDir_.c_str());
  directoryMade_ = false;
}

std::string FileManager::tempPathFor(const std::string &name) const {
  return tempDir_ + "/" + lastComponent(name);
}

// The directory is always made fresh and private: an existing one (another
// user's, or one left behind) is never reused, and a fresh name is made
// instead.
void FileManager::makeDirectory() {
  if (::mkdir(tempDir_.c_str(), 0700) == 0) {
    directoryMade_ = true;
    return;
  }
  if (errno == EEXIST) {
    std::string pattern = tempDir_ + "_XXXXXX";
    if (::mkdtemp(pattern.data())) {
      tempDir_ = pattern;
      directoryMade_ = true;
      return;
    }
  }
  PA_THROW("Could not create directory '" + tempDir_ + "'");
}

std::string FileManager::uniquePath(const std::string &path) {
  if (usedPaths_.insert(path).second) return path;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < slash + 2) dot = path.size();
  for (unsigned n = 1;; ++n) {
    std::string candidate = path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
    if (usedPaths_.insert(candidate).second) return candidate;
  }
}

void FileManager::createTempFiles() {
  makeDirectory();
  uint32_t n = 0;
  for (const InputEntry &entry : workList_) {
    ++n;
    if (entry.isPlainObject()) {
      std::ifstream in(entry.objectPath, std::ios::binary);
      if (!in) throw std::system_error(errno, std::generic_category(), entry.objectPath);
      // The size of a regular file; the end position of a directory or a
      // device is no size of anything, and a file of 4 GiB or more is
      // outside what the copies hold: neither can deliver its bytes.
      struct stat st;
      if (::stat(entry.objectPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
          static_cast<uint64_t>(st.st_size) > UINT32_MAX)
        PA_THROW("read from object file failed");
      if (st.st_size == 0) PA_THROW("encountered the zero size file");
      std::string path = uniquePath(tempPathFor(entry.objectPath));
      copyContents(in, static_cast<uint32_t>(st.st_size), path);
      tempFiles_.push_back({path, entry.objectPath, entry.removedSections});
      continue;
    }
    std::string archive = tempPathFor(entry.archivePath);
    if (archive.size() >= 2 && archive.compare(archive.size() - 2, 2, ".a") == 0)
      archive.replace(archive.size() - 2, 2, "_a");
    std::ifstream in(entry.archivePath, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), entry.archivePath);
    ElfFile elf(entry.archivePath.c_str(), n);
    for (; elf.objectName(); elf.NextObject()) {
      std::string member = elf.objectName();
      bool selected = entry.wholeArchive ? !entry.excludedMembers.count(member)
                                         : entry.members.count(member) != 0;
      if (!selected) continue;
      ElfObject object = elf.object();
      std::string path = uniquePath(archive + "_" + flatName(member));
      if (object.size == 0) PA_THROW("encountered the zero size file");
      in.clear();
      in.seekg(object.offset, std::ios::beg);
      copyContents(in, object.size, path);
      auto removed = entry.memberRemovedSections.find(member);
      tempFiles_.push_back({path, "",
                            removed == entry.memberRemovedSections.end() ? std::set<std::string>{}
                                                                         : removed->second});
    }
  }
}

// The copy is created new: an existing file or a link of that name is an
// error, never followed or emptied.
void FileManager::copyContents(std::istream &in, uint32_t count, const std::string &path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) PA_THROW("could not create temp file");
  // Piece by piece: the count comes from the input (an archive member's
  // header), and only the bytes the input really holds take memory.
  std::vector<char> buffer(std::min<uint32_t>(count, 1u << 16));
  for (uint32_t left = count; left > 0;) {
    uint32_t piece = std::min<uint32_t>(left, static_cast<uint32_t>(buffer.size()));
    if (!in.read(buffer.data(), piece)) {
      ::close(fd);
      ::unlink(path.c_str());
      PA_THROW("read from object file failed");
    }
    left -= piece;
    for (size_t done = 0; done < piece;) {
      ssize_t w = ::write(fd, buffer.data() + done, piece - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        PA_THROW("writing to temp object file failed");
      }
      done += static_cast<size_t>(w);
    }
  }
  if (::close(fd) != 0) {
    ::unlink(path.c_str());
    PA_THROW("writing to temp object file failed");
  }
}

void removeFiles(std::vector<std::string> &paths) {
  for (const std::string &p : paths) std::remove(p.c_str());
  paths.clear();
}

}  // namespace pa
