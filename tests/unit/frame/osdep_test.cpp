// The OS layer: paths, temporary files and the exit handler, directory
// trees, the sort, strings of 32-bit characters, string building.
#include "frame_util.h"
#include "osdep.h"
#include "sigclean.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A new string from the OS layer as std::string ("<null>" for none); frees it.
std::string take(char *s) {
  std::string r = s ? s : "<null>";
  free(s);
  return r;
}

std::string view(const char *s) { return s ? s : "<null>"; }

struct PathCase {
  const char *op;
  const char *a;
  const char *b;
  const char *expected;
};

std::string apply(const PathCase &c) {
  std::string op = c.op;
  if (op == "stem") return take(osdep_stem(c.a));
  if (op == "extension") return view(osdep_extension(c.a));
  if (op == "join") return take(osdep_joinPath(c.a, c.b));
  if (op == "normalize") return take(osdep_normalizePath(c.a));
  if (op == "basename") return view(osdep_basename(c.a));
  if (op == "basenameDup") return take(osdep_basenameDup(c.a));
  if (op == "dirname") return take(osdep_dirname(c.a));
  if (op == "absolute") return take(osdep_absolutePath(c.a));
  return "unknown op";
}

class Paths : public testing::TestWithParam<PathCase> {};

TEST_P(Paths, Result) {
  const PathCase &c = GetParam();
  EXPECT_EQ(apply(c), c.expected) << c.op << "(" << view(c.a) << ", " << view(c.b) << ")";
}

INSTANTIATE_TEST_SUITE_P(
    OsLayer, Paths,
    testing::Values(
        PathCase{"stem", "src/main.c", nullptr, "main"},
        PathCase{"stem", "main.c", nullptr, "main"}, PathCase{"stem", "lib", nullptr, "lib"},
        PathCase{"stem", "tools-1.2/x", nullptr, "x"},
        PathCase{"stem", "a/b.tar.gz", nullptr, "b.tar"},
        PathCase{"extension", "main.c", nullptr, ".c"}, PathCase{"extension", "main", nullptr, ""},
        PathCase{"extension", "tools-1.2/x", nullptr, ".2/x"}, PathCase{"join", "a/", "/b", "a/b"},
        PathCase{"join", "a", "b", "a/b"}, PathCase{"join", "a//", "b", "a//b"},
        PathCase{"join", "", "b", "<null>"}, PathCase{"join", nullptr, "b", "<null>"},
        PathCase{"join", "/", "b", "/b"}, PathCase{"normalize", "//a/./b/../c/", nullptr, "/a/c"},
        PathCase{"normalize", "C:/", nullptr, "C:/"}, PathCase{"normalize", "/a/..", nullptr, "/"},
        PathCase{"normalize", "/..", nullptr, "/"}, PathCase{"normalize", "/a/.", nullptr, "/a"},
        PathCase{"normalize", "/a/b/../../..", nullptr, "/"},
        PathCase{"normalize", "a/./", nullptr, "a/"},
        PathCase{"normalize", "a/b/../", nullptr, "a/"},
        PathCase{"normalize", "/a/./", nullptr, "/a"},
        PathCase{"normalize", "ab/./", nullptr, "ab"},
        PathCase{"normalize", "a/../b", nullptr, "b"}, PathCase{"normalize", "a/..", nullptr, "."},
        PathCase{"normalize", "../x", nullptr, "../x"},
        PathCase{"normalize", "a/../../x", nullptr, "../x"},
        PathCase{"normalize", "/x//y///", nullptr, "/x/y"},
        PathCase{"normalize", "/", nullptr, "/"}, PathCase{"normalize", "", nullptr, ""},
        PathCase{"basename", "a/b/c.txt", nullptr, "c.txt"},
        PathCase{"basename", "c", nullptr, "c"}, PathCase{"basename", nullptr, nullptr, "<null>"},
        PathCase{"basename", "a/", nullptr, ""}, PathCase{"basenameDup", "/x/y", nullptr, "y"},
        PathCase{"dirname", "a/b/c", nullptr, "a/b"}, PathCase{"dirname", "/c", nullptr, ""},
        PathCase{"dirname", "c", nullptr, "<null>"},
        PathCase{"dirname", nullptr, nullptr, "<null>"},
        PathCase{"absolute", "/p/./q/../r", nullptr, "/p/r"}));

TEST(OsLayer, RelativeAndAbsoluteToTheCurrentDirectory) {
  ScratchDir dir;
  makeDirs(dir.file("work"));
  makeDirs(dir.file("workshop"));
  char *saved = osdep_getcwd();
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  char *here = osdep_getcwd();
  std::string cwd = here;
  free(here);
  EXPECT_EQ(take(osdep_absolutePath("f.c")), cwd + "/f.c");
  EXPECT_EQ(take(osdep_relativePath("f.c")), "f.c");
  EXPECT_EQ(take(osdep_relativePath((cwd + "/sub/g.c").c_str())), "sub/g.c");
  EXPECT_EQ(take(osdep_relativePath(cwd.c_str())), ".");
  EXPECT_EQ(take(osdep_relativePath("../workshop")), dir.file("workshop"));
  EXPECT_EQ(take(osdep_relativePath("/etc/passwd")), "/etc/passwd");
  EXPECT_EQ(chdir(saved), 0);
  free(saved);
}

TEST(OsLayer, FileTests) {
  ScratchDir dir;
  writeFile(dir.file("f"), "x");
  EXPECT_TRUE(osdep_exists(dir.file("f").c_str()));
  EXPECT_FALSE(osdep_exists(dir.file("g").c_str()));
  EXPECT_FALSE(osdep_exists(nullptr));
  EXPECT_TRUE(osdep_isDir(dir.path.c_str()));
  EXPECT_FALSE(osdep_isDir(dir.file("f").c_str()));
  EXPECT_TRUE(osdep_canRead(dir.file("f").c_str()));
  EXPECT_FALSE(osdep_canRead(dir.file("g").c_str()));
  EXPECT_TRUE(osdep_isAbsolute("/x"));
  EXPECT_FALSE(osdep_isAbsolute("x"));
  EXPECT_FALSE(osdep_isAbsolute(nullptr));
}

// An output that names an input is the same file through a link too; a
// character device is never, so /dev/null can be read and written at once.
TEST(OsLayer, SameFile) {
  ScratchDir dir;
  writeFile(dir.file("f"), "x");
  writeFile(dir.file("g"), "x");
  ASSERT_EQ(symlink(dir.file("f").c_str(), dir.file("l").c_str()), 0);
  EXPECT_TRUE(osdep_sameFile(dir.file("f").c_str(), dir.file("f").c_str()));
  EXPECT_TRUE(osdep_sameFile(dir.file("l").c_str(), dir.file("f").c_str()));
  EXPECT_FALSE(osdep_sameFile(dir.file("f").c_str(), dir.file("g").c_str()));
  EXPECT_FALSE(osdep_sameFile(dir.file("f").c_str(), dir.file("missing").c_str()));
  EXPECT_FALSE(osdep_sameFile("/dev/null", "/dev/null"));
}

TEST(OsLayer, MakeAndRemoveTrees) {
  ScratchDir dir;
  std::string deep = dir.file("a/b/c");
  EXPECT_EQ(osdep_mkdirs(deep.c_str()), 0);
  EXPECT_TRUE(osdep_isDir(deep.c_str()));
  EXPECT_EQ(osdep_mkdirs(deep.c_str()), 0);  // exists already
  writeFile(dir.file("a/file"), "x");
  EXPECT_NE(osdep_mkdirs(dir.file("a/file").c_str()), 0);
  EXPECT_NE(osdep_mkdirs(dir.file("a/file/below").c_str()), 0);
  writeFile(dir.file("a/b/c/leaf"), "y");
  ASSERT_EQ(symlink(dir.file("a/b").c_str(), dir.file("link").c_str()), 0);
  makeDirs(dir.file("z"));
  ASSERT_EQ(symlink(dir.file("a").c_str(), dir.file("z/to-a").c_str()), 0);

  EXPECT_EQ(osdep_removeTree(dir.file("z").c_str()), 0);  // the link goes, not its target
  EXPECT_TRUE(osdep_exists(dir.file("a/b/c/leaf").c_str()));
  EXPECT_EQ(osdep_removeTree(dir.file("a").c_str()), 0);
  EXPECT_FALSE(osdep_exists(dir.file("a").c_str()));
  EXPECT_EQ(osdep_removeTree(dir.file("a").c_str()), -1);
  writeFile(dir.file("plain"), "x");
  EXPECT_EQ(osdep_removeTree(dir.file("plain").c_str()), -1);
}

// A failed run removes its output file, but never what is not a plain file:
// an output of /dev/null, a pipe or a directory stays as it was.
TEST(OsLayer, RemovingAnOutputSparesDevicesAndDirectories) {
  ScratchDir dir;
  writeFile(dir.file("out.pre"), "partial");
  EXPECT_EQ(osdep_removeOutput(dir.file("out.pre").c_str()), 0);
  EXPECT_FALSE(osdep_exists(dir.file("out.pre").c_str()));
  EXPECT_EQ(osdep_removeOutput(dir.file("out.pre").c_str()), 0);  // already gone

  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  makeDirs(dir.file("sub"));
  EXPECT_EQ(osdep_removeOutput(dir.file("pipe").c_str()), 0);
  EXPECT_EQ(osdep_removeOutput(dir.file("sub").c_str()), 0);
  EXPECT_TRUE(osdep_exists(dir.file("pipe").c_str()));
  EXPECT_TRUE(osdep_isDir(dir.file("sub").c_str()));
  EXPECT_EQ(osdep_removeOutput("/dev/null"), 0);
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(OsLayer, TemporaryFilesAreDistinctAndRemovedAtExit) {
  char *a = osdep_tempFileSuffix(".cmd");
  char *b = osdep_tempFileSuffix(".cmd");
  char *c = osdep_tempFile();
  ASSERT_TRUE(a && b && c);
  EXPECT_STRNE(a, b);
  for (char *p : {a, b}) {
    std::string s = p;
    EXPECT_EQ(s.size(), strlen("/tmp/zvXXXXXXX.cmd"));
    EXPECT_EQ(s.substr(s.size() - 4), ".cmd");
    EXPECT_EQ(s.rfind("/tmp/zv", 0), 0u);
  }
  EXPECT_EQ(strlen(c), strlen("/tmp/zvXXXXXXX"));
  EXPECT_EQ(c[7], 'X');  // the first of the seven X characters stays
  struct stat st;
  ASSERT_EQ(stat(a, &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  for (char *p : {a, b, c}) free(p);
}

// Keeping and removing run in a fresh process, so that the list of this
// test program's own temporary files stays untouched.  That process is a
// new start of the test program, the test's own child: it leaves a record of
// the names it made in a scratch directory of the test program, whose name
// the child finds in the environment it was started with.
std::string childRecord(const char *what) {
  static const char *const kRecords = "ZV_OSDEP_TEST_RECORDS";
  if (getenv(kRecords) == nullptr) {
    // removed when the test program ends, never by a child that exits
    static const ScratchDir *const records = new ScratchDir;
    setenv(kRecords, records->path.c_str(), 1);
  }
  return std::string(getenv(kRecords)) + "/" + what;
}

TEST(OsLayer, KeepFlagAndExitHandler) {
  std::string record = childRecord("kept");
  EXPECT_EXIT(
      {
        char *a = osdep_tempFileSuffix(".cmd");
        char *d = osdep_tempFile();  // a recorded directory goes with its contents
        unlink(d);
        osdep_mkdirs(d);
        writeFile(std::string(d) + "/inner", "x");
        osdep_keepTemps(1);
        osdep_atexit();
        if (!osdep_exists(a) || !osdep_exists(d)) exit(3);
        writeFile(childRecord("kept"), std::string(a) + "\n" + d);
        char *e = osdep_tempFile();
        char *f = osdep_tempFile();
        unlink(f);
        osdep_mkdirs(f);
        writeFile(std::string(f) + "/inner", "x");
        osdep_keepTemps(0);
        osdep_atexit();
        if (osdep_exists(e) || osdep_exists(f)) exit(4);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::string kept = readFile(record);
  unlink(record.c_str());
  size_t nl = kept.find('\n');
  ASSERT_NE(nl, std::string::npos);
  std::string a = kept.substr(0, nl), d = kept.substr(nl + 1);
  EXPECT_TRUE(osdep_exists(a.c_str()));
  EXPECT_TRUE(osdep_exists((d + "/inner").c_str()));
  unlink(a.c_str());
  osdep_removeTree(d.c_str());
}

// A private directory is owner-only, distinct per call, and goes with its
// contents at exit (in a fresh process, as above).
TEST(OsLayer, PrivateTemporaryDirectory) {
  std::string record = childRecord("dirs");
  EXPECT_EXIT(
      {
        char *a = osdep_tempDir();
        char *b = osdep_tempDir();
        if (!a || !b || !strcmp(a, b)) exit(3);
        struct stat st;
        if (stat(a, &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 0777) != 0700) exit(4);
        if (strncmp(a, "/tmp/zv", 7) != 0) exit(5);
        writeFile(std::string(a) + "/derived.obj", "x");
        writeFile(childRecord("dirs"), std::string(a) + "\n" + b);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::string dirs = readFile(record);
  unlink(record.c_str());
  size_t nl = dirs.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_FALSE(osdep_exists(dirs.substr(0, nl).c_str()));
  EXPECT_FALSE(osdep_exists(dirs.substr(nl + 1).c_str()));
}

TEST(OsLayer, ExitHandlerRunsAtProcessEnd) {
  std::string record = childRecord("paths");
  EXPECT_EXIT(
      {
        char *t = osdep_tempFileSuffix(".sx");
        writeFile(childRecord("paths"), t);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::string path = readFile(record);
  unlink(record.c_str());
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(osdep_exists(path.c_str()));
}

// --- sort ----------------------------------------------------------------------------

struct Item {
  int key;
  char id;
};

int byKey(const void *a, const void *b) {
  int x = static_cast<const Item *>(a)->key, y = static_cast<const Item *>(b)->key;
  return x < y ? -1 : x > y;
}

TEST(Sort, EqualKeysFollowThePartitionSteps) {
  std::vector<Item> v = {{1, 'a'}, {0, 'b'}, {1, 'c'}, {0, 'd'}};
  osdep_qsort(v.data(), v.size(), sizeof(Item), byKey);
  std::string ids;
  for (const Item &i : v) ids += i.id;
  EXPECT_EQ(ids, "dbac");
}

TEST(Sort, SortsWithoutLosingElements) {
  std::vector<std::vector<int>> inputs = {
      {}, {5}, {2, 1}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {3, 3, 3, 3}, {7, 1, 7, 1, 7, 1, 0},
  };
  std::vector<int> big;
  unsigned seed = 12345;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 1103515245u + 12345u;
    big.push_back(static_cast<int>((seed >> 8) % 100));
  }
  inputs.push_back(big);
  for (std::vector<int> v : inputs) {
    std::vector<int> expected = v;
    std::sort(expected.begin(), expected.end());
    osdep_qsort(v.empty() ? nullptr : v.data(), v.size(), sizeof(int),
                [](const void *a, const void *b) {
                  int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
                  return x < y ? -1 : x > y;
                });
    EXPECT_EQ(v, expected);
  }
}

TEST(Sort, LargeElements) {
  struct Big {
    int key;
    char pad[1000];
  };
  std::vector<Big> v(50);
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].key = static_cast<int>((i * 37) % 50);
    memset(v[i].pad, v[i].key, sizeof v[i].pad);
  }
  osdep_qsort(v.data(), v.size(), sizeof(Big), [](const void *a, const void *b) {
    return static_cast<const Big *>(a)->key - static_cast<const Big *>(b)->key;
  });
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].key, static_cast<int>(i));
    EXPECT_EQ(v[i].pad[999], static_cast<char>(i));
  }
}

TEST(SortDeath, MissingBaseIsAnInternalFailure) {
  EXPECT_DEATH(osdep_qsort(nullptr, 2, 4, byKey), "vbase");
}

// --- strings ---------------------------------------------------------------------------

TEST(Strings, WideStrings) {
  const int32_t src[] = {'A', 'b', -5, 0x10000, 0};
  int32_t dst[8];
  EXPECT_EQ(osdep_wstrcpy(dst, src), dst);
  EXPECT_EQ(osdep_wstrlen(dst), 4u);
  int32_t *dup = osdep_wstrdup(src);
  EXPECT_EQ(osdep_wstrcmp(dup, src), 0);
  osdep_wstrlower(dup);
  EXPECT_EQ(dup[0], 'a');
  EXPECT_EQ(dup[2], -5);
  EXPECT_EQ(dup[3], 0x10000);
  const int32_t lessNegative[] = {'A', 'b', -6, 0};
  EXPECT_EQ(osdep_wstrcmp(lessNegative, src), -1);  // signed comparison
  EXPECT_EQ(osdep_wstrcmp(src, lessNegative), 1);
  const int32_t prefix[] = {'A', 0};
  EXPECT_EQ(osdep_wstrcmp(prefix, src), -1);
  free(dup);
}

TEST(Strings, AsciiCase) {
  char s[] = "MiXed \xc4 9";
  EXPECT_STREQ(osdep_strlower(s), "mixed \xc4 9");
  EXPECT_STREQ(osdep_strupper(s), "MIXED \xc4 9");
  EXPECT_EQ(osdep_strlower(nullptr), nullptr);
}

TEST(Strings, BuildingNeverCutsText) {
  EXPECT_EQ(take(str_concat("ab", "cd")), "abcd");
  char *a = static_cast<char *>(mem_calloc(3));
  EXPECT_EQ(a[0], 0);
  a[0] = 'x';
  EXPECT_EQ(take(str_concatFree(a, "y")), "xy");
  std::string big(10000, 'q');
  testing::internal::CaptureStderr();
  EXPECT_EQ(take(str_printf("<%s>%d", big.c_str(), 42)), "<" + big + ">42");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(take(str_printf("%s-%d", "n", 7)), "n-7");
}

TEST(Host, FlagsAndEnvironment) {
  uint32_t flags = osdep_hostFlags();
  EXPECT_TRUE(flags & OSDEP_HOST_UNIX);
  EXPECT_FALSE(flags & OSDEP_HOST_WINDOWS);
  EXPECT_EQ(osdep_setenv("ZV_FRAME_TEST_VAR", "v=1"), 0);
  EXPECT_STREQ(getenv("ZV_FRAME_TEST_VAR"), "v=1");
  EXPECT_EQ(osdep_setenv(nullptr, "x"), 0);
  EXPECT_EQ(osdep_maxCmdLine(), 65535u);
}

TEST(Sigclean, AFileBesideItsTargetGoesWithASignal) {
  ScratchDir dir;
  std::string target = dir.file("out.lib");
  // In a child: the file is created beside the target, empty and private,
  // and the signal clean-up removes it.
  int pipefd[2];
  ASSERT_EQ(0, pipe(pipefd));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    BesideFile file;
    int fd = osdep_createBeside(target.c_str(), "part", &file);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && st.st_size == 0 && (st.st_mode & 0777) == 0600;
    std::string line = std::string(ok ? "ok " : "bad ") + file.path + "\n";
    if (write(pipefd[1], line.data(), line.size()) < 0) _exit(1);
    osdep_signalExit(4);
  }
  close(pipefd[1]);
  char buffer[4096] = {};
  ssize_t n = read(pipefd[0], buffer, sizeof buffer - 1);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GT(n, 0);
  std::string line(buffer, static_cast<size_t>(n));
  EXPECT_EQ(0u, line.find("ok " + dir.file("part"))) << line;
  EXPECT_EQ(4, WEXITSTATUS(status));
  std::string path = line.substr(3, line.size() - 4);
  EXPECT_FALSE(osdep_exists(path.c_str())) << path;
  EXPECT_TRUE(osdep_isDir(dir.path.c_str()));
}

// Writes `text` as the new contents of `target` through the helpers; the
// result of osdep_finishBeside, or -2 when the output could not be begun.
int replaceWith(const std::string &target, const std::string &text, BesideFile *file) {
  int fd = osdep_createBeside(target.c_str(), "part", file);
  if (fd < 0) return -2;
  FILE *out = fdopen(fd, "w");
  fputs(text.c_str(), out);
  return osdep_finishBeside(out, *file);
}

// Leaves only the names the test made: no new file beside a target stays.
std::vector<std::string> entries(const ScratchDir &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.path.c_str())) {
    while (struct dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Sigclean, ReplacingFollowsLinksAndReplacesOnlyRegularFiles) {
  ScratchDir dir;
  // A new file, and an existing one that keeps its permissions.
  BesideFile file;
  EXPECT_EQ(0, replaceWith(dir.file("new.lib"), "one", &file));
  EXPECT_EQ("one", readFile(dir.file("new.lib")));
  writeFile(dir.file("old.lib"), "old");
  ASSERT_EQ(0, chmod(dir.file("old.lib").c_str(), 0640));
  EXPECT_EQ(0, replaceWith(dir.file("old.lib"), "two", &file));
  EXPECT_EQ("two", readFile(dir.file("old.lib")));
  struct stat st;
  ASSERT_EQ(0, stat(dir.file("old.lib").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);

  // A link (through a relative link) is followed: the file it names is
  // replaced and the links stay links.
  makeDirs(dir.file("sub"));
  writeFile(dir.file("sub/real.lib"), "real");
  ASSERT_EQ(0, symlink("sub/real.lib", dir.file("hop.lib").c_str()));
  ASSERT_EQ(0, symlink("hop.lib", dir.file("link.lib").c_str()));
  EXPECT_EQ(0, replaceWith(dir.file("link.lib"), "three", &file));
  EXPECT_EQ(dir.file("sub/real.lib"), file.target);
  EXPECT_EQ("three", readFile(dir.file("sub/real.lib")));
  ASSERT_EQ(0, lstat(dir.file("link.lib").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A link to nothing makes the file it names.
  ASSERT_EQ(0, symlink("sub/made.lib", dir.file("dangling.lib").c_str()));
  EXPECT_EQ(0, replaceWith(dir.file("dangling.lib"), "four", &file));
  EXPECT_EQ("four", readFile(dir.file("sub/made.lib")));

  // A device is written in place, also through a link: never replaced.
  ASSERT_EQ(0, symlink("/dev/null", dir.file("null.lib").c_str()));
  for (const std::string &target : {std::string("/dev/null"), dir.file("null.lib")}) {
    EXPECT_EQ(0, replaceWith(target, "five", &file)) << target;
    EXPECT_TRUE(file.path.empty()) << target;
    ASSERT_EQ(0, stat("/dev/null", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  ASSERT_EQ(0, lstat(dir.file("null.lib").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A FIFO is written in place: its reader gets the contents.
  std::string fifo = dir.file("pipe.lib");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    FILE *in = fopen(fifo.c_str(), "r");
    char got[16] = {};
    size_t n = in ? fread(got, 1, sizeof got - 1, in) : 0;
    _exit(n == 3 && !strcmp(got, "six") ? 0 : 1);
  }
  EXPECT_EQ(0, replaceWith(fifo, "six", &file));
  int status = -1;
  waitpid(reader, &status, 0);
  EXPECT_EQ(0, status);
  ASSERT_EQ(0, lstat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A directory is refused, and a missing directory fails with the name
  // tried.
  EXPECT_EQ(-2, replaceWith(dir.file("sub"), "seven", &file));
  EXPECT_EQ(EISDIR, errno);
  EXPECT_TRUE(osdep_isDir(dir.file("sub").c_str()));
  EXPECT_EQ(-2, replaceWith(dir.file("none/x.lib"), "eight", &file));
  EXPECT_EQ(0u, file.path.find(dir.file("none/part")));

  EXPECT_EQ((std::vector<std::string>{"dangling.lib", "hop.lib", "link.lib", "new.lib", "null.lib",
                                      "old.lib", "pipe.lib", "sub"}),
            entries(dir));
}

TEST(Sigclean, AFailedOrAbandonedOutputLeavesTheOldFile) {
  ScratchDir dir;
  std::string target = dir.file("out.hex");
  writeFile(target, "old");
  // Abandoned: the new file goes, the old one stays.
  BesideFile file;
  int fd = osdep_createBeside(target.c_str(), "part", &file);
  ASSERT_GE(fd, 0);
  FILE *out = fdopen(fd, "w");
  fputs("new", out);
  osdep_discardBeside(out, file);
  EXPECT_EQ("old", readFile(target));
  // What became a directory meanwhile is not renamed over.
  fd = osdep_createBeside(target.c_str(), "part", &file);
  ASSERT_GE(fd, 0);
  out = fdopen(fd, "w");
  fputs("new", out);
  ASSERT_EQ(0, unlink(target.c_str()));
  makeDirs(target);
  EXPECT_EQ(-1, osdep_finishBeside(out, file));
  EXPECT_TRUE(osdep_isDir(target.c_str()));
  EXPECT_EQ(std::vector<std::string>{"out.hex"}, entries(dir));
}

// A crash removes the registered outputs and still ends the program by the
// signal of the crash.
TEST(Sigclean, ACrashTakesTheOutputsWithIt) {
  ScratchDir dir;
  std::string output = dir.file("out.sdb");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    osdep_catchSignals(7, nullptr);
    writeFile(output, "partial");
    osdep_removeOnSignal(output.c_str());
    abort();
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGABRT, WTERMSIG(status));
  EXPECT_FALSE(fileExists(output));
}

// A program that catches signals and runs a child passes SIGTERM on to the
// child, waits for it to end and then ends with its own interrupt status,
// its outputs removed.  Only the middle process gets the signal.
TEST(Sigclean, ASignalIsPassedOnToTheRunningChild) {
  ScratchDir dir;
  std::string ready = dir.file("ready"), got = dir.file("got"), output = dir.file("out.hex");
  pid_t middle = fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    setpgid(0, 0);  // signals for the test's own group do not reach it
    osdep_catchSignals(7, nullptr);
    writeFile(output, "partial");
    osdep_removeOnSignal(output.c_str());
    std::string script = "trap 'echo term > " + got + "; exit 3' TERM; : > " + ready +
                         "; while :; do sleep 0.05; done";
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), script.data(), nullptr};
    osdep_execute("/bin/sh", argv);
    _exit(0);  // not reached: the signal ends the program
  }
  for (int i = 0; i < 400 && !fileExists(ready); ++i) usleep(10000);
  ASSERT_TRUE(fileExists(ready));
  ASSERT_EQ(0, kill(middle, SIGTERM));
  int status = 0;
  ASSERT_EQ(middle, waitpid(middle, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(7, WEXITSTATUS(status));
  // The child had ended (it wrote its note) before the program did.
  EXPECT_EQ("term\n", readFile(got));
  EXPECT_FALSE(fileExists(output));
}

}  // namespace
