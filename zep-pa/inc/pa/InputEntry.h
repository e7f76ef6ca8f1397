// The inputs of a run: plain objects, whole archives and archive members, with
// the sections the linker removed from them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pa {

struct InputEntry {
  std::string archivePath;
  bool wholeArchive = false;
  std::set<std::string> members;
  std::set<std::string> excludedMembers;
  std::map<std::string, std::set<std::string>> memberRemovedSections;
  std::string objectPath;
  std::set<std::string> removedSections;

  // From a name as the user or the linker wrote it: "lib.a(member.o)",
  // "lib.a" or a plain object path.
  InputEntry(const std::string &name, const std::vector<std::string> &removed);
  bool isPlainObject() const { return archivePath.empty(); }
};

using WorkList = std::vector<InputEntry>;

// Adds a name with its removed sections; a plain object that cannot be opened
// is dropped silently, and entries of one object or one archive are merged.
void addToWorkList(WorkList &list, const std::string &name,
                   const std::vector<std::string> &removed);

// Takes out what the ignore names name (each in any of the three forms).
void applyIgnoreList(WorkList &list, const std::vector<std::string> &ignore);

}  // namespace pa
