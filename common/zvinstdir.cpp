// zvinstdir: finds the installation and version directories from the
// location of the running program: <version>/bin, <version>/kor/bin or
// <version>/kor-as/bin, where <version> holds a "kor" directory.
#include "zvinstdir.h"

#include "osdep.h"
#include "stringcache.h"
#include "alert.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char *installDir = nullptr;
const char *versionDir = nullptr;

// Indexed by the directory kinds of the header, so the order must match. The first two are null
// because zvinstdir returns those directories before it looks here.
const char *const kKindNames[ZVINSTDIR_LAST] = {
    nullptr, nullptr, "bin", "docs", "include", "etc", "kor", "zep", "asmorax", "kor-as",
};

// An empty result means there is no parent to go to: the path has no slash at all or, as in
// "/opt", just the leading one.
std::string parentOf(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash);
}

std::string lastComponent(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every failure leaves both directories unset, so the next call tries again.
bool discover(void) {
  char *exe = osdep_exePath();
  if (!exe) {
    ALERT_TRACE("ERROR - the path of the running application cannot be resolved");
    return false;
  }
  // A path such as /opt/z1/bin/./app leaves /opt/z1/bin/. here, and the loop below strips the
  // trailing dot and slash.
  std::string dir = parentOf(exe);
  free(exe);
  while (!dir.empty() && (dir.back() == '.' || dir.back() == '/')) dir.pop_back();
  if (lastComponent(dir) != "bin") {
    ALERT_TRACE("ERROR - the application is not running from a 'bin' directory");
    return false;
  }
  std::string p = parentOf(dir);
  if (p.empty()) {
    ALERT_TRACE("ERROR - the application path is too short");
    return false;
  }
  // From /opt/z1/kor/bin, p is /opt/z1/kor, one level too deep, so the code goes up once more to
  // /opt/z1. From /opt/z1/bin, p is already the version directory.
  char *stem = osdep_stem(lastComponent(p).c_str());
  bool family = !strcmp(stem, "kor") || !strcmp(stem, "kor-as");
  free(stem);
  if (family) {
    p = parentOf(p);
    if (p.empty()) {
      ALERT_TRACE("ERROR - the application path is too short");
      return false;
    }
  }
  std::string kor = p + "/kor";
  if (!osdep_isDir(kor.c_str())) {
    ALERT_TRACE("ERROR - the directory \"%s\" has no 'kor' directory", p.c_str());
    return false;
  }
  std::string install = parentOf(p);
  if (install.empty()) {
    ALERT_TRACE("ERROR - the version directory \"%s\" has no parent", p.c_str());
    return false;
  }
  // Assigned after the last check, so that no failure above leaves a half-found result.
  versionDir = cache_string(p.c_str());
  installDir = cache_string(install.c_str());
  ALERT_TRACE("installation \"%s\", version directory \"%s\"", installDir, versionDir);
  return true;
}

}  // namespace

const char *zvinstdir(int path) {
  ALERT_CHECK((path >= ZVINSTDIR_FIRST) && (path < ZVINSTDIR_LAST));
  // The range is tested again so that an index outside kKindNames yields null even if ALERT_CHECK
  // lets control go on.
  if (path < ZVINSTDIR_FIRST || path >= ZVINSTDIR_LAST) return nullptr;
  if (!versionDir && !discover()) return nullptr;
  if (path == ZVINSTDIR_INSTALL) return installDir;
  if (path == ZVINSTDIR_VERSION) return versionDir;
  return cache_joinPath(versionDir, kKindNames[path]);
}

int zvinstdir_set(const char *path) {
  if (!path || !osdep_exists(path)) return 1;
  // Without an absolute form the path is taken as given; free accepts the null pointer.
  char *absolute = osdep_absolutePath(path);
  std::string p = absolute ? absolute : path;
  free(absolute);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  versionDir = cache_string(p.c_str());
  // The parent of "/x" is the root itself.
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return 1;
  std::string parent = p.substr(0, slash ? slash : 1);
  if (!osdep_exists(parent.c_str())) return 1;
  installDir = cache_string(parent.c_str());
  return 0;
}

// Clearing versionDir is what makes zvinstdir run discover again.
void zvinstdir_reset(void) {
  installDir = nullptr;
  versionDir = nullptr;
}
