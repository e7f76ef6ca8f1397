/*
 * Turns input names into a work list of plain objects, whole archives and single archive members.
 * The constructor sorts a name by its form, addToWorkList merges the result into the entry already
 * listed for that path, and applyIgnoreList takes names out again. Ignoring works on what is
 * listed at that moment, so it has to come after the additions it should affect.
 */
#include "pa/InputEntry.h"

#include <algorithm>
#include <fstream>

namespace pa {

namespace {

bool endsWith(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

InputEntry::InputEntry(const std::string &name, const std::vector<std::string> &removed) {
  // For "lib.a(foo.o)" open is 5 and the size 12, so the member is the 5 characters from index 6,
  // "foo.o".
  size_t open = name.rfind('(');
  if (open != std::string::npos && !name.empty() && name.back() == ')') {
    archivePath = name.substr(0, open);
    std::string member = name.substr(open + 1, name.size() - open - 2);
    members.insert(member);
    if (!removed.empty()) memberRemovedSections[member].insert(removed.begin(), removed.end());
  } else if (endsWith(name, ".a")) {
    archivePath = name;
    wholeArchive = true;
  } else {
    objectPath = name;
    removedSections.insert(removed.begin(), removed.end());
  }
}

void addToWorkList(WorkList &list, const std::string &name,
                   const std::vector<std::string> &removed) {
  InputEntry entry(name, removed);
  if (entry.isPlainObject()) {
    {
      std::ifstream probe(entry.objectPath, std::ios::binary);
      // An object that can't be opened is left out without an error; archives aren't probed here.
      if (!probe) return;
    }
    for (const InputEntry &e : list)
      if (e.isPlainObject() && e.objectPath == entry.objectPath) return;
    list.push_back(std::move(entry));
    return;
  }
  auto listed = std::find_if(list.begin(), list.end(), [&](const InputEntry &e) {
    return e.archivePath == entry.archivePath;
  });
  if (listed == list.end()) {
    list.push_back(std::move(entry));
    return;
  }
  // Done before the early returns below, so a member's removed sections are recorded even when the
  // archive is listed as a whole.
  for (const auto &[member, sections] : entry.memberRemovedSections)
    listed->memberRemovedSections.emplace(member, sections);
  if (listed->wholeArchive) return;
  if (entry.wholeArchive) {
    listed->wholeArchive = true;
    return;
  }
  listed->members.insert(entry.members.begin(), entry.members.end());
}

void applyIgnoreList(WorkList &list, const std::vector<std::string> &ignore) {
  for (const std::string &name : ignore) {
    InputEntry g(name, {});
    if (g.isPlainObject()) {
      // Names are compared as text from the end, so "foo.o" takes out "build/foo.o".
      std::erase_if(list, [&](const InputEntry &e) {
        return e.isPlainObject() && endsWith(e.objectPath, g.objectPath);
      });
    } else if (g.wholeArchive) {
      std::erase_if(list, [&](const InputEntry &e) {
        return !e.isPlainObject() && endsWith(e.archivePath, g.archivePath);
      });
    } else {
      auto it = std::find_if(list.begin(), list.end(), [&](const InputEntry &e) {
        return !e.isPlainObject() && endsWith(e.archivePath, g.archivePath);
      });
      if (it == list.end()) continue;
      // A whole archive isn't described by its member list, so the member has to be noted as an
      // exclusion instead.
      if (it->wholeArchive) {
        it->excludedMembers.insert(g.members.begin(), g.members.end());
      } else {
        for (const std::string &m : g.members) it->members.erase(m);
      }
    }
  }
}

}  // namespace pa
