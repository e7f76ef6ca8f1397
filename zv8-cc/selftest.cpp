// selftest: the tests of --selftest and the hash-list writer of --selfinit.
#include "selftest.h"

#include "devlist.h"
#include "gccopt.h"
#include "osdep.h"
#include "shahash.h"
#include "stringcache.h"
#include "vector.h"
#include "zv8cc.h"
#include "zvdebug.h"
#include "zvinstdir.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

// Runs the installation's self tests and writes the hash list that one of them checks. selftest
// turns its argument into a queue of tests, runs them in order, and prints the problems they
// gathered in this shared state after the last one has finished. The two build tests walk the
// supported devices, put a small source into a private temporary directory and run a driver on it
// through doexec. selfinit writes the hash list into the version directory, and the integrity test
// checks the installation against the list at that same path. What either of them prints depends
// on zv8cc.verbose.
SelfTestState selftest_state;

namespace {

// The hash list of the version directory.
const char *const kManifest = "manifest";

// The trial sources: a C program that includes the device header and the
// library's stdio.h, and an assembly source that includes the device's
// register definitions (it ends without a line end on purpose: the chain
// must take such a last line).
const char *const kCSource = "#include <zv.h>\n#include <stdio.h>\nint main(void) { }\n";
const char *const kAsmSource = "#include <zv.inc>\npsect foo\nbar:\n\tnop\n\tend bar";

// The ZEP devices the trial compile leaves out: the reduced-core parts.
const char *const kZepSkipped[] = {"zmr4", "zmr5", "zmr10"};

// Everything the tests print goes through here, and only while the
// verbose count is positive.
__attribute__((format(printf, 2, 3))) void report(FILE *stream, const char *format, ...) {
  if (zv8cc.verbose <= 0) return;
  va_list args;
  va_start(args, format);
  vfprintf(stream, format, args);
  va_end(args);
  // Without the flush, a label with no line end could stay in the buffer until after the trial
  // build it announces.
  fflush(stream);
}

// Stores a formatted message instead of printing it, whatever the verbose count, so that problems
// don't break into the pass/fail lines. selftest prints the stored messages at the end. The text
// from str_vprintf is copied into the list and then freed here.
__attribute__((format(printf, 1, 2))) void problem(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = str_vprintf(format, args);
  va_end(args);
  selftest_state.problems.emplace_back(text);
  free(text);
}

bool startsWithNoCase(const char *text, const char *prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// The driver's chip name of a listed device: without a leading "kor" or
// "rfkor".
const char *chipName(const std::string &device) {
  // The prefix is matched without regard to case and only the first match is cut: "rfkor12" and
  // "KOR12" both give "12". A name with neither prefix is kept whole.
  const char *name = device.c_str();
  for (const char *prefix : {"rfkor", "kor"})
    if (startsWithNoCase(name, prefix)) return cache_string(name + strlen(prefix));
  return cache_string(name);
}

// A file that can't be opened yields an empty string, so a failure report then simply lacks the
// driver's messages.
std::string readAll(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeAll(const char *path, const char *text) {
  FILE *f = fopen(path, "w");
  if (!f) return false;
  bool ok = fputs(text, f) >= 0;
  // fclose is called even after a failed fputs, so the file is not left open, and its result
  // counts too, because buffered text may only reach the disk, and fail, at that point.
  return fclose(f) == 0 && ok;
}

// A command as the support library's vector of strings.
struct Command {
  vector *words = vec_new();
  Command() = default;
  // Copying is barred because the destructors of both copies would destroy the same vector.
  Command(const Command &) = delete;
  Command &operator=(const Command &) = delete;
  ~Command() { vec_destroy(words); }
  void add(const char *word) { vec_add(words, cache_string(word)); }
  // Gives the command as one line for problem messages only. The words are parted by blanks and
  // not quoted, so a path that contains a blank can't be told from two words; doexec gets the
  // vector itself.
  std::string joined() const {
    std::string text;
    for (uint32_t i = 0; i < vec_size(words); ++i) {
      if (i) text += ' ';
      text += static_cast<const char *>(vec_elementAt(words, i));
    }
    return text;
  }
};

// The debug option the front end hands on, when it was given one.
void addDebugOption(Command &command) {
  // A null result means there is no option to hand on, and the command stays as it was. Otherwise
  // the returned string belongs to this function and is freed once its text has been added.
  if (char *option = zvdebug_childOption(DBC_ZV8, "driver")) {
    command.add(option);
    free(option);
  }
}

// Runs a trial build; its label is shown while it runs.
int runLabelled(const std::string &label, Command &command) {
  report(stdout, "%s", label.c_str());
  int status = doexec(command.words);
  std::string erase;
  // Each character of the label takes a step back, a blank over it and another step back. A label
  // of 9 characters therefore yields 9 such triples, which leave the cursor where the label began,
  // ready for the next label or for the pass/fail word.
  for (size_t i = 0; i < label.size(); ++i) erase += "\b \b";
  report(stdout, "%s", erase.c_str());
  return status;
}

// The private directory of a trial build, with its source and error file;
// everything in it is removed when it goes.
struct TrialDirectory {
  std::string dir, source, errors;
  // Turns true only when the directory, the source and the empty error file have all been made.
  // The constructor reports failure through this flag and a noted problem, so a test must check it
  // before it uses the paths.
  bool ready = false;

  TrialDirectory(const char *sourceName, const char *text) {
    char *made = osdep_tempDir();
    if (!made) {
      problem("Could not open temporary file \"%s\"\n", "/tmp/zvXXXXXX");
      return;
    }
    dir = made;
    free(made);
    source = dir + "/" + sourceName;
    errors = dir + "/errors.txt";
    if (!writeAll(source.c_str(), text)) {
      problem("Could not open temporary file \"%s\"\n", source.c_str());
      return;
    }
    // The error file is created empty beforehand, so it exists even if a driver never writes to
    // it.
    ready = writeAll(errors.c_str(), "");
    if (!ready) problem("Could not open temporary file \"%s\"\n", errors.c_str());
  }
  ~TrialDirectory() {
    // An empty name means that no directory was made. After a later failure in the constructor the
    // name is set, so a half-prepared directory is removed as well.
    if (dir.empty()) return;
    unlink(errors.c_str());
    compile_cleanup(dir.c_str(), source.c_str());
    compile_cleanup(dir.c_str(), "startup");
    osdep_removeTree(dir.c_str());
  }
  TrialDirectory(const TrialDirectory &) = delete;
  TrialDirectory &operator=(const TrialDirectory &) = delete;
};

// The devices of the trial builds, or none (with the problem noted).
std::unique_ptr<DeviceList> trialDevices() {
  std::optional<DeviceList> devices = getSupportedDeviceList();
  if (!devices) {
    problem("Could not generate a supported device list");
    return nullptr;
  }
  if (devices->empty()) return nullptr;
  // The list moves to the heap so that a null pointer can stand for "nothing to build"; the build
  // tests return failure on null.
  return std::make_unique<DeviceList>(std::move(*devices));
}

bool tstDocumentation(const char *) {
  const char *docs = zvinstdir(ZVINSTDIR_DOCS);
  // Both searches are made even if the first one fails, so one run can report both gaps. A missing
  // documentation directory counts as both.
  bool ok = true;
  if (!docs || !findFileLike("readme", docs)) {
    problem("Could not find any README documentation");
    ok = false;
  }
  if (!docs || !findFileLike("user_guide", docs)) {
    problem("Could not find any user guide documentation");
    ok = false;
  }
  return ok;
}

bool tstIntegrity(const char *) {
  const char *version = zvinstdir(ZVINSTDIR_VERSION);
  // The version directory is checked first, so no path is joined to a null pointer. The list name
  // is the one selfinit uses; the two must stay the same.
  if (version && sha_verifyList(version, cache_joinPath(version, kManifest))) return true;
  problem("The integrity test did not successfully validate");
  return false;
}

// Builds the C source for the devices of the chosen families: twice for a kor device, under c90
// and c99, and once for a ZEP device. A failed build is noted and the loop goes on, so one run
// shows all failing devices, while a missing driver ends the test before any build.
bool tstCompile(const char *argument) {
  unsigned families = selftest_families(argument);
  std::unique_ptr<DeviceList> devices = trialDevices();
  if (!devices) return false;
  TrialDirectory trial("zvtest.c", kCSource);
  if (!trial.ready) return false;
  const char *zep = getDriverPath(DRIVER_ZEP);
  const char *zv8 = getDriverPath(DRIVER_ZV8);
  if (!zep) {
    problem("Could not locate ZEP command line driver");
    return false;
  }
  if (!zv8) {
    problem("Could not locate ZV8 command line driver");
    return false;
  }

  bool ok = true;
  for (const std::string &device : *devices) {
    unsigned kind = option_DeviceType(device.c_str());
    // A device counts only if its own family was asked for. With the argument "kor18", a midrange
    // device leaves this false, goes on to the ZEP check below and is passed over there.
    bool kor = (kind == KIND_MIDRANGE && (families & SELFTEST_MIDRANGE)) ||
               (kind == KIND_KOR18 && (families & SELFTEST_KOR18));
    if (kor) {
      for (const char *standard : {"c90", "c99"}) {
        // A fresh command for each build, since words are only ever appended; its vector is
        // destroyed at the end of the round.
        Command command;
        command.add(zv8);
        addDebugOption(command);
        command.add("-q");
        command.add(cache_printf("-E%s", trial.errors.c_str()));
        command.add(cache_printf("--std=%s", standard));
        for (const char *w : {"--opt=none", "--msgdisable=0", "--rom=default,0-100"})
          command.add(w);
        command.add(cache_printf("--chip=%s", chipName(device)));
        // Output is directed into the trial directory, so it goes away with the source when the
        // test returns.
        command.add(cache_printf("--outdir=%s", trial.dir.c_str()));
        command.add(trial.source.c_str());
        std::string label = cache_printf("%s (%s)", device.c_str(), standard);
        int status = runLabelled(label, command);
        if (status != 0) {
          // The error file is read now because the trial directory is removed when the test
          // returns, long before selftest prints the problem.
          problem("%s\t\terror(%d): %s\nMessages from compiler:\n%s", label.c_str(), status,
                  command.joined().c_str(), readAll(trial.errors.c_str()).c_str());
          ok = false;
        }
      }
      continue;
    }
    if (kind != KIND_ZEP || !(families & SELFTEST_ZEP)) continue;
    bool skipped = false;
    // The whole name is compared, ignoring case, so a longer name that merely begins like a listed
    // one is still built.
    for (const char *name : kZepSkipped) skipped |= strcasecmp(name, device.c_str()) == 0;
    if (skipped) continue;
    Command command;
    command.add(zep);
    command.add(cache_printf("-mmcu=%s", device.c_str()));
    command.add(cache_printf("-mdevice=%s", device.c_str()));
    const char *version = zvinstdir(ZVINSTDIR_VERSION);
    command.add(cache_printf("-mdfp=%s", cache_joinPath(cache_joinPath(version, "dfp"), "zv8")));
    command.add(trial.source.c_str());
    int status = runLabelled(device, command);
    if (status != 0) {
      problem("%s\t\terror(%d): %s", device.c_str(), status, command.joined().c_str());
      ok = false;
    }
  }
  return ok;
}

// The counterpart of tstCompile for the assembler: one build for each kor device, with other kinds
// passed over. It ignores its argument, so the families can't be narrowed here. As there, a
// failure is noted and the remaining devices are still tried.
bool tstKORASAssemble(const char *) {
  std::unique_ptr<DeviceList> devices = trialDevices();
  if (!devices) return false;
  TrialDirectory trial("zvtest.sx", kAsmSource);
  if (!trial.ready) return false;
  const char *koras = getDriverPath(DRIVER_KORAS);
  if (!koras) {
    problem("Could not locate KOR-AS command line driver");
    return false;
  }
  bool ok = true;
  for (const std::string &device : *devices) {
    if (!kind_is_kor(option_DeviceType(device.c_str()))) continue;
    Command command;
    command.add(koras);
    addDebugOption(command);
    command.add(cache_printf("-mcpu=%s", chipName(device)));
    command.add("-Xzv8");
    command.add(cache_printf("-E%s", trial.errors.c_str()));
    command.add("-mrom=default,0-100");
    command.add(cache_printf("-o%s", trial.source.c_str()));
    command.add(trial.source.c_str());
    int status = runLabelled(device, command);
    if (status != 0) {
      problem("%s\t\terror(%d): %s\nMessages from KOR-AS:\n%s", device.c_str(), status,
              command.joined().c_str(), readAll(trial.errors.c_str()).c_str());
      ok = false;
    }
  }
  return ok;
}

// The null entry ends the table for the loops that walk it by name. The order is that of a full
// run, and also that of the lookup in selftest_queue, which takes the first name the word begins
// with. A new name that starts with an earlier one would therefore never be found.
const SelfTest kTests[] = {
    {"docs", "Compiler documentation exists", tstDocumentation},
    {"integrity", "Installation integrity", tstIntegrity},
    {"compile", "Compile for every device", tstCompile},
    {"kor-as", "KOR-AS: assemble for every device", tstKORASAssemble},
    {nullptr, nullptr, nullptr},
};

// A failure of --selfinit: its line, and status 1.
__attribute__((format(printf, 1, 2))) int initFailure(const char *format, ...) {
  if (zv8cc.verbose > 0) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
  }
  return 1;
}

}  // namespace

const SelfTest *selftest_table(void) { return kTests; }

// Splits the argument at commas and queues one test for each part that begins with a test name,
// ignoring case. Order and repetitions are kept, and parts that match no name are dropped. A null
// argument gives an empty queue, which selftest takes as a request for all tests.
std::vector<QueuedTest> selftest_queue(const char *argument) {
  std::vector<QueuedTest> queue;
  if (!argument) return queue;
  vector *parts = cache_split(argument, ",");
  for (uint32_t i = 0; i < vec_size(parts); ++i) {
    const char *part = static_cast<const char *>(vec_elementAt(parts, i));
    for (const SelfTest *t = kTests; t->name; ++t) {
      if (!startsWithNoCase(part, t->name)) continue;
      size_t length = strlen(t->name);
      // The one character after the name is skipped as a separator, whatever it is, and the rest
      // is the test's argument. In "compile=kor18" the name has 7 characters, so the argument
      // starts at index 8 and is "kor18". A bare "compile" gets null.
      queue.push_back({t, part[length] ? cache_string(part + length + 1) : nullptr});
      break;
    }
  }
  vec_destroy(parts);
  return queue;
}

// Compares the whole text, ignoring case. Pairs are joined by a colon because selftest_queue has
// already split at commas. Null and any text not in the table, such as "zep:kor", select all
// families.
unsigned selftest_families(const char *argument) {
  if (!argument) return SELFTEST_ALL;
  const struct {
    const char *text;
    unsigned families;
  } choices[] = {
      {"zep", SELFTEST_ZEP},
      {"kor", SELFTEST_MIDRANGE},
      {"kor18", SELFTEST_KOR18},
      {"kor:kor18", SELFTEST_MIDRANGE | SELFTEST_KOR18},
      {"kor18:kor", SELFTEST_MIDRANGE | SELFTEST_KOR18},
  };
  for (const auto &c : choices)
    if (!strcasecmp(argument, c.text)) return c.families;
  return SELFTEST_ALL;
}

int selftest(const char *argument) {
  std::vector<QueuedTest> queue = selftest_queue(argument);
  if (queue.empty()) {
    for (const SelfTest *t = kTests; t->name; ++t) queue.push_back({t, nullptr});
    // A full run always reports. When tests were named, the verbose count stays as the caller set
    // it, and at zero only the return value tells the result.
    zv8cc.verbose = 1;
  }
  bool allPassed = true;
  report(stdout, "Self test:\n");
  for (const QueuedTest &q : queue) {
    report(stdout, "\t[%10s]\t%-40s\t\t", q.test->name, q.test->description);
    bool passed = q.test->run(q.argument);
    report(stdout, passed ? "pass\n" : "fail\n");
    // The test has already run by this point, so an earlier failure doesn't keep later tests from
    // running.
    allPassed = allPassed && passed;
  }
  if (!selftest_state.problems.empty()) {
    report(stderr, "\nProblems identified:\n");
    for (const std::string &p : selftest_state.problems) report(stderr, "\t%s\n", p.c_str());
    report(stderr, "\n");
  }
  return allPassed ? 0 : 1;
}

// Writes the hash list of an installation, either the one named by a non-empty argument or else
// the one zvinstdir finds. The argument has to be set before the version directory is asked for.
// Returns 0 once the list is written and 1 on failure.
int selfinit(const char *argument) {
  if (argument && *argument && zvinstdir_set(argument) != 0)
    return initFailure("A valid compiler installation could not be found at: %s\n", argument);
  const char *version = zvinstdir(ZVINSTDIR_VERSION);
  const char *named = argument && *argument ? argument : "";
  if (!version)
    return initFailure("A valid compiler installation could not be found at: %s\n", named);
  report(stdout, "Compiler installation found at: %s\n", version);
  const char *bin = cache_joinPath(version, "bin");
  // The kind of installation is told by the driver's file name, not by the machine this runs on,
  // and it selects how the list is written below.
  bool windows = osdep_exists(cache_joinPath(bin, "zv8-cc.exe"));
  if (!windows && !osdep_exists(cache_joinPath(bin, "zv8-cc")))
    return initFailure("A valid compiler installation could not be found at: %s\n",
                       *named ? named : version);
  report(stdout, "Compiler installation identified as %swindows OS\n", windows ? "" : "non-");

  report(stdout, "Generating installation integrity hashes...");
  const char *manifest = cache_joinPath(version, kManifest);
  char *saved = osdep_getcwd();
  // The list is made over ".", so the version directory must be the working directory while it is
  // written. The former directory is saved beforehand and restored afterwards.
  if (chdir(version) != 0) {
    free(saved);
    return initFailure("Could not change to directory: \"%s\"\n", version);
  }
  bool written = windows ? sha_writeListFlags(OSDEP_HOST_WINDOWS, ".", manifest)
                         : sha_writeList(".", manifest);
  if (saved && chdir(saved) != 0) {
    // The former directory is gone; the list is written all the same.
  }
  free(saved);
  // A list that could not be written is no success: the integrity test
  // would then check an old list, or none.
  if (!written) return initFailure("\nCould not write the hash file: \"%s\"\n", manifest);
  report(stdout, "done\n");
  report(stdout, "Compiler integrity hash file save to: %s\n", manifest);
  return 0;
}

// The first word is the program, and the whole vector, that word included, is passed on. A null or
// empty command gives -1, which the trial builds treat like any other nonzero status, as a
// failure.
int doexec(vector *command) {
  if (!command || vec_size(command) == 0) return -1;
  return zvdebug_run(static_cast<const char *>(vec_elementAt(command, 0)), command, 0);
}

// Looks for the stem anywhere in a file name, with both in lower case, so "readme" finds
// "ZV8_README.txt". Subdirectories are not searched, and a directory that can't be opened counts
// as holding no match.
bool findFileLike(const char *stem, const char *dir) {
  DIR *d = opendir(dir);
  if (!d) return false;
  std::string wanted = cache_lower(stem);
  bool found = false;
  while (struct dirent *e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    if (strstr(cache_lower(e->d_name), wanted.c_str())) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

void compile_cleanup(const char *dir, const char *name) {
  char *stem = osdep_stem(name);
  std::string prefix = stem;
  free(stem);
  // Comparing zero characters always succeeds, so an empty prefix would match every entry and
  // remove them all.
  if (prefix.empty()) return;  // a name that is all extension names no files
  DIR *d = opendir(dir);
  if (!d) return;
  // The names are gathered first and removed after the directory is closed, because removing
  // entries during the walk could affect what readdir returns. The match is by prefix alone:
  // "startup" takes "startup.o" and "startup_old.lst" alike.
  std::vector<std::string> doomed;
  while (struct dirent *e = readdir(d))
    if (!strncmp(e->d_name, prefix.c_str(), prefix.size()) && strcmp(e->d_name, ".") != 0 &&
        strcmp(e->d_name, "..") != 0)
      doomed.push_back(std::string(dir) + "/" + e->d_name);
  closedir(d);
  for (const std::string &path : doomed) osdep_removeOutput(path.c_str());
}
