// osdep: temporary files and their exit handler, paths, host services,
// sorting, strings of 32-bit characters, allocation and string building.
// The argument reader is in osdep_args.cpp, running programs in
// osdep_run.cpp.
#undef NDEBUG
#include "osdep.h"

#include "alert.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <csignal>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Allocation and string building

// Running out of memory ends the program; should the message system come
// back (it cannot describe the message without its catalogue), end anyway.
static void outOfMemory(void) {
  alert_msg(296);
  fputs("out of memory\n", stderr);
  exit(1);
}

void *mem_calloc(size_t size) {
  // A request for 0 bytes becomes 1, because calloc may answer a zero size with NULL, which would
  // look like running out of memory.
  void *p = calloc(1, size ? size : 1);
  if (!p) outOfMemory();
  return p;
}

// Copies exactly `length` bytes and adds the terminator itself, so callers can pass a prefix of a
// longer string, as osdep_stem and osdep_dirname do.
static char *dupOrDie(const char *text, size_t length) {
  char *p = static_cast<char *>(malloc(length + 1));
  if (!p) outOfMemory();
  memcpy(p, text, length);
  p[length] = '\0';
  return p;
}

char *str_concat(const char *a, const char *b) {
  if (!a) a = "";
  if (!b) b = "";
  size_t la = strlen(a), lb = strlen(b);
  char *p = static_cast<char *>(malloc(la + lb + 1));
  if (!p) outOfMemory();
  memcpy(p, a, la);
  // The extra byte copies b's terminator, which ends the joined string.
  memcpy(p + la, b, lb + 1);
  return p;
}

char *str_concatFree(char *a, const char *b) {
  // Joining comes before the free, so `b` may point into `a`.
  char *p = str_concat(a, b);
  free(a);
  return p;
}

char *str_vprintf(const char *format, va_list args) {
  // Format once into a work buffer; a longer text is formatted again into a
  // block of its full size, so the result is never cut.
  char work[4096];
  // Each formatting pass consumes its argument list, so both passes work on a copy and `args`
  // stays usable for the second one.
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(work, sizeof work, format ? format : "", copy);
  va_end(copy);
  if (n < 0) return dupOrDie("", 0);
  // vsnprintf returns the full length without the terminator: 4095 characters still fit the
  // 4096-byte buffer, 4096 do not and take the second pass. A NULL format gives length 0 and so
  // ends here, before the pass that uses `format` directly.
  if (static_cast<size_t>(n) < sizeof work) return dupOrDie(work, static_cast<size_t>(n));
  char *p = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
  if (!p) outOfMemory();
  va_copy(copy, args);
  vsnprintf(p, static_cast<size_t>(n) + 1, format, copy);
  va_end(copy);
  return p;
}

char *str_printf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  char *p = str_vprintf(format, ap);
  va_end(ap);
  return p;
}

// ---------------------------------------------------------------------------
// Temporary files

namespace {
// One recorded path. The record owns its copy of the path, and osdep_atexit frees both.
struct TempRecord {
  char *path;
  TempRecord *next;
};
// Newest first; published with one atomic store, so that the signal
// clean-up can walk it at any moment.
std::atomic<TempRecord *> tempList{nullptr};
// Of a type that a signal handler may read, since osdep_forEachTempPath tests it during the signal
// clean-up.
volatile sig_atomic_t keepTemps = 0;
bool handlerRegistered = false;
}  // namespace

static void recordTemp(const char *path) {
  // Registering once is enough, because the handler empties the whole list.
  if (!handlerRegistered) {
    atexit(osdep_atexit);
    handlerRegistered = true;
  }
  TempRecord *r = static_cast<TempRecord *>(mem_calloc(sizeof *r));
  r->path = dupOrDie(path, strlen(path));
  // The record is complete, link included, before the store makes it the head; a signal arriving
  // between the two lines sees the old list, not a half-filled record.
  r->next = tempList.load();
  tempList.store(r);
}

void osdep_forEachTempPath(void (*action)(const char *path)) {
  if (keepTemps) return;
  for (TempRecord *r = tempList.load(); r; r = r->next) action(r->path);
}

char *osdep_tempFileSuffix(const char *suffix) {
  // Seven X characters: the system replaces the last six, the seventh stays.
  // mkstemps creates the file exclusively, with mode 0600.
  std::string name = "/tmp/zvXXXXXXX";
  size_t suffixLength = suffix ? strlen(suffix) : 0;
  if (suffixLength) name += suffix;
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // The suffix length tells mkstemps where the X characters end: for ".c" the template is
  // "/tmp/zvXXXXXXX.c" and the last 2 characters are left alone.
  int fd = suffixLength ? mkstemps(buffer.data(), static_cast<int>(suffixLength))
                        : mkstemp(buffer.data());
  if (fd < 0) return nullptr;
  // Only the name is handed out; the empty file stays on disk and keeps the name taken until the
  // caller opens it.
  close(fd);
  recordTemp(buffer.data());
  // The caller gets a copy separate from the recorded one, so freeing it does not disturb the
  // clean-up at exit.
  return dupOrDie(buffer.data(), strlen(buffer.data()));
}

char *osdep_tempFile(void) { return osdep_tempFileSuffix(nullptr); }

char *osdep_tempDir(void) {
  char buffer[] = "/tmp/zvXXXXXX";
  if (!mkdtemp(buffer)) return nullptr;
  recordTemp(buffer);
  return dupOrDie(buffer, strlen(buffer));
}

void osdep_keepTemps(int flag) { keepTemps = flag; }

void osdep_atexit(void) {
  // Detaching the list in one step means that a signal clean-up starting from here on finds it
  // empty instead of walking records that are being freed. A second call finds nothing to do.
  TempRecord *r = tempList.exchange(nullptr);
  while (r) {
    TempRecord *next = r->next;
    // With temporary files kept, the paths stay on disk but the records are still freed.
    if (!keepTemps) {
      if (osdep_isDir(r->path))
        osdep_removeTree(r->path);
      else
        unlink(r->path);
    }
    free(r->path);
    free(r);
    r = next;
  }
}

int osdep_removeOutput(const char *path) {
  struct stat st;
  // lstat looks at the link itself, so for a symbolic link the link is removed and its target
  // stays.
  if (!path || lstat(path, &st) != 0) return 0;
  // Devices, directories and other special files are left in place and count as success, so the
  // caller has no failure to report.
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return 0;
  return unlink(path) == 0 ? 0 : -1;
}

int osdep_removeTree(const char *path) {
  if (!path || !osdep_isDir(path)) return -1;
  DIR *dir = opendir(path);
  if (!dir) return 0;
  int result = 0;
  while (struct dirent *e = readdir(dir)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::string child = std::string(path) + "/" + e->d_name;
    struct stat st;
    // Because lstat does not follow links, a symbolic link to a directory is unlinked like a file;
    // following it would delete a tree outside this one.
    if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      result = osdep_removeTree(child.c_str());
    } else {
      result = unlink(child.c_str()) == 0 ? 0 : -1;
    }
    // The first failure ends the walk. The directory could not be removed any more, and the result
    // passes up through the recursive calls.
    if (result != 0) break;
  }
  closedir(dir);
  if (result != 0) return result;
  return rmdir(path) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Paths

char *osdep_exePath(void) {
  char buffer[PATH_MAX > 4097 ? PATH_MAX : 4097];
  if (!realpath("/proc/self/exe", buffer)) return nullptr;
  if (strlen(buffer) > 4096) return nullptr;
  return dupOrDie(buffer, strlen(buffer));
}

char *osdep_getcwd(void) {
  static char buffer[20480];
  if (!getcwd(buffer, sizeof buffer)) return dupOrDie("", 0);
  return dupOrDie(buffer, strlen(buffer));
}

char *osdep_joinPathFor(uint32_t hostFlags, const char *dir, const char *name) {
  if (!dir || !*dir) return nullptr;
  char separator = (hostFlags & OSDEP_HOST_WINDOWS) ? '\\' : '/';
  if (!name) name = "";
  size_t ld = strlen(dir);
  // At most one separator is dropped on each side of the joint, so "a/" and "/b" give "a/b". For
  // the directory "/" the length becomes 0 and the separator added below restores it: "/" and "x"
  // give "/x".
  if (dir[ld - 1] == separator) --ld;
  if (*name == separator) ++name;
  std::string s(dir, ld);
  s += separator;
  s += name;
  return dupOrDie(s.c_str(), s.size());
}

char *osdep_joinPath(const char *dir, const char *name) {
  return osdep_joinPathFor(osdep_hostFlags(), dir, name);
}

// Works on the text alone and never asks the file system, so a ".." after a symbolic link cancels
// the link's name, not its target. The path is cut into segments, these are resolved on a stack,
// and the rest is joined again: "/a/./b/../c" becomes "/a/c".
char *osdep_normalizePath(const char *path) {
  if (!path) return nullptr;
  bool absolute = path[0] == '/';
  size_t length = strlen(path);
  bool trailingSlash = length > 1 && path[length - 1] == '/';

  // Split into segments; runs of "/" count as one.
  std::vector<std::string> in;
  for (const char *p = path; *p;) {
    while (*p == '/') ++p;
    const char *start = p;
    while (*p && *p != '/') ++p;
    if (p > start) in.emplace_back(start, p);
  }

  std::vector<std::string> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string &seg = in[i];
    // A leading "." or ".." of a relative path is kept as written, so "./a" stays "./a".
    bool first = i == 0 && !absolute;  // not preceded by "/"
    if (seg == "." && !first) continue;
    if (seg == ".." && !first) {
      // A ".." cancels the segment before it, except another "..", which has to accumulate:
      // "a/../../b" gives "../b". After a kept leading "." it replaces the dot, so "./.." becomes
      // "..".
      if (!out.empty() && out.back() != "..") {
        if (out.back() == ".")
          out.back() = "..";
        else
          out.pop_back();
      } else if (!absolute) {
        out.push_back("..");  // a relative path cannot climb further
      }
      // ".." at the root stays at the root
      continue;
    }
    out.push_back(seg);
  }

  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result += '/';
    result += out[i];
  }
  // When everything cancelled out, as in "a/..", the current directory is meant; only an empty
  // input stays empty.
  if (!absolute && result.empty() && length) result = ".";
  // A "/" that ended the path stays (after "/." and "/.." went too), and
  // the rule below decides about it.
  if (trailingSlash && !out.empty()) result += '/';
  // A trailing "/" goes, unless the text is short or it follows a drive
  // letter's colon.
  if (result.size() >= 3 && result.back() == '/' && result[result.size() - 2] != ':')
    result.pop_back();
  return dupOrDie(result.c_str(), result.size());
}

char *osdep_absolutePath(const char *path) {
  if (!path) return nullptr;
  if (path[0] == '/') return osdep_normalizePath(path);
  char *cwd = osdep_getcwd();
  char *joined = osdep_joinPath(cwd, path);
  free(cwd);
  // The join fails only when the current directory could not be read and came back empty; the path
  // is then normalized but stays relative.
  if (!joined) return osdep_normalizePath(path);
  char *result = osdep_normalizePath(joined);
  free(joined);
  return result;
}

char *osdep_relativePath(const char *path) {
  char *absolute = osdep_absolutePath(path);
  if (!absolute) return nullptr;
  char *rawCwd = osdep_getcwd();
  char *cwd = osdep_normalizePath(rawCwd);
  free(rawCwd);
  size_t lc = strlen(cwd);
  const char *rest = nullptr;
  // The root is handled apart because it already ends in "/", so the test for a separator after
  // the prefix would not match.
  if (!strcmp(cwd, "/")) {
    rest = absolute + 1;
  } else if (!strncmp(absolute, cwd, lc) && (absolute[lc] == '/' || absolute[lc] == '\0')) {
    rest = absolute + lc;
    if (*rest == '/') ++rest;
  }
  free(cwd);
  // Outside the current directory the absolute path is the answer; no ".." steps are built.
  if (!rest) return absolute;
  // Nothing left after the prefix means the path is the current directory itself, written as ".".
  char *result = dupOrDie(*rest ? rest : ".", strlen(*rest ? rest : "."));
  free(absolute);
  return result;
}

bool osdep_isAbsolute(const char *path) { return path && path[0] == '/'; }

const char *osdep_basename(const char *path) {
  if (!path) return nullptr;
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

char *osdep_basenameDup(const char *path) {
  const char *base = osdep_basename(path);
  return base ? dupOrDie(base, strlen(base)) : nullptr;
}

char *osdep_stem(const char *path) {
  const char *base = osdep_basename(path ? path : "");
  const char *dot = strrchr(base, '.');
  // Cuts at the last dot of the base name only: "dir/a.tar.gz" gives "a.tar".
  return dupOrDie(base, dot ? static_cast<size_t>(dot - base) : strlen(base));
}

const char *osdep_extension(const char *path) {
  if (!path) return "";
  const char *dot = strrchr(path, '.');
  return dot ? dot : path + strlen(path);
}

char *osdep_dirname(const char *path) {
  if (!path) return nullptr;
  const char *slash = strrchr(path, '/');
  if (!slash) return nullptr;
  return dupOrDie(path, static_cast<size_t>(slash - path));
}

bool osdep_exists(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0;
}

bool osdep_sameFile(const char *a, const char *b) {
  struct stat sa, sb;
  if (!a || !b || stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  // Writing a character device (/dev/null, a terminal) destroys nothing
  // read from it, so it may be input and output at once.
  if (S_ISCHR(sa.st_mode)) return false;
  // Inode numbers are unique only within one device, so both must match.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool osdep_isDir(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool osdep_canRead(const char *path) {
  if (!path) return false;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

int osdep_mkdirs(const char *path) {
  if (!path || !*path) return -1;
  if (osdep_isDir(path)) return 0;
  // Something other than a directory already has this name, so creating it cannot succeed.
  if (osdep_exists(path)) return -1;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  // Recursion creates the parents first, outermost before innermost. A slash at position 0 is the
  // root, which needs no creating, so "/a" goes straight to mkdir.
  if (slash != std::string::npos && slash > 0) {
    std::string parent = p.substr(0, slash);
    if (osdep_mkdirs(parent.c_str()) != 0) return -1;
  }
  if (mkdir(p.c_str(), 0777) == 0) return 0;
  // Another process may have created the directory since the check above; that counts as success.
  return (errno == EEXIST && osdep_isDir(p.c_str())) ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Host and environment

uint32_t osdep_hostFlags(void) {
  static uint32_t flags = 0;
  // Zero can mark "not computed yet" because the Unix bit is set in every computed value.
  if (!flags) {
    flags = OSDEP_HOST_UNIX;
    struct utsname info;
    if (uname(&info) != 0) flags |= OSDEP_HOST_NO_UNAME;
  }
  return flags;
}

int osdep_setenv(const char *name, const char *value) {
  if (!name) return 0;
  // putenv keeps the string itself in the environment: it must live on.
  char *entry = str_printf("%s=%s", name, value ? value : "");
  return putenv(entry);
}

bool osdep_appendStderr(const char *path) {
  static char buffer[1024];
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) return false;
  // Text still buffered belongs to the old destination and must leave before descriptor 2 is
  // switched.
  fflush(stderr);
  dup2(fd, 2);
  close(fd);
  // The stream goes on using this buffer after the return, which is why it is static.
  setvbuf(stderr, buffer, _IOLBF, sizeof buffer);
  return true;
}

// ---------------------------------------------------------------------------
// Sorting

void osdep_qsort(void *vbase, size_t count, size_t size, osdep_compare_func compare) {
  // Nothing to sort with 0 or 1 elements, and a NULL base is accepted in that case.
  if (count < 2) return;
  assert(vbase);
  char *base = static_cast<char *>(vbase);
  char fixed[800];
  // The pivot is held as a copy because the swaps below can move the middle element while others
  // are still compared with it. Elements of 800 bytes or more get a heap block, freed at the end.
  char *pivot = size < sizeof fixed ? fixed : static_cast<char *>(mem_calloc(size + 1));
  std::vector<char> swapBuffer(size);
  auto at = [&](ptrdiff_t i) { return base + static_cast<size_t>(i) * size; };
  auto swap = [&](ptrdiff_t a, ptrdiff_t b) {
    memcpy(swapBuffer.data(), at(a), size);
    memcpy(at(a), at(b), size);
    memcpy(at(b), swapBuffer.data(), size);
  };

  struct Range {
    ptrdiff_t low, high;
  };
  std::vector<Range> pending;
  Range current{0, static_cast<ptrdiff_t>(count) - 1};
  // Each round partitions one range around its middle element. For 5 3 1 4 2 the pivot is 1;
  // swapping it with the 5 gives 1 3 5 4 2 and leaves a left part of one element and a right part
  // of four, which is queued and taken next.
  for (;;) {
    ptrdiff_t low = current.low, high = current.high;
    memcpy(pivot, at((low + high) / 2), size);
    ptrdiff_t i = low, j = high;
    // Both scans stop at elements equal to the pivot, which keeps them inside the range without a
    // bounds check. This relies on a consistent compare function.
    while (i <= j) {
      while (compare(at(i), pivot) < 0) ++i;
      while (compare(pivot, at(j)) < 0) --j;
      if (i <= j) {
        swap(i, j);
        ++i;
        --j;
      }
    }
    // After the scans cross, an element between j and i equals the pivot, is already in place and
    // belongs to neither part.
    Range left{low, j}, right{i, high};
    ptrdiff_t leftSize = j - low + 1, rightSize = high - i + 1;
    Range larger = leftSize >= rightSize ? left : right;
    Range smaller = leftSize >= rightSize ? right : left;
    ptrdiff_t largerSize = leftSize >= rightSize ? leftSize : rightSize;
    ptrdiff_t smallerSize = leftSize >= rightSize ? rightSize : leftSize;
    // The larger part waits while the smaller, at most half the range, is sorted first, so the
    // number of waiting ranges grows only with the logarithm of `count`.
    if (largerSize >= 2) pending.push_back(larger);
    if (smallerSize >= 2) {
      current = smaller;
      continue;
    }
    if (pending.empty()) break;
    current = pending.back();
    pending.pop_back();
  }
  if (pivot != fixed) free(pivot);
}

// ---------------------------------------------------------------------------
// Strings of 32-bit characters

int32_t *osdep_wstrcpy(int32_t *dst, const int32_t *src) {
  int32_t *d = dst;
  while ((*d++ = *src++) != 0) {}
  return dst;
}

size_t osdep_wstrlen(const int32_t *s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

int32_t *osdep_wstrdup(const int32_t *src) {
  // The count includes the terminating 0, which the copy needs too.
  size_t n = osdep_wstrlen(src) + 1;
  int32_t *p = static_cast<int32_t *>(mem_calloc(n * sizeof *p));
  memcpy(p, src, n * sizeof *p);
  return p;
}

int osdep_wstrcmp(const int32_t *a, const int32_t *b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  if (*a == *b) return 0;
  // Compared as signed values, so a negative character sorts before the terminator.
  return *a < *b ? -1 : 1;
}

int32_t *osdep_wstrlower(int32_t *s) {
  // tolower is defined only for unsigned char values and EOF, so characters outside 1 to 255 stay
  // unchanged.
  for (int32_t *p = s; *p; ++p)
    if (*p > 0 && *p <= UCHAR_MAX) *p = tolower(*p);
  return s;
}

char *osdep_strlower(char *s) {
  if (!s) return s;
  // Tests the letter range directly instead of calling tolower, so the locale has no influence and
  // bytes above 127 are untouched.
  for (char *p = s; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  return s;
}

char *osdep_strupper(char *s) {
  if (!s) return s;
  for (char *p = s; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return s;
}
