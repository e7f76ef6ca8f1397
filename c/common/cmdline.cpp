// cmdline: gathering the argument words of a program.
#include "cmdline.h"

#include "alert.h"
#include "msgids.h"
#include "osdep.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns an argument vector into a flat list of interned words, and writes words back as a command
// file when starting another program needs one. cmdline_gather passes the arguments to
// gatherWords, which offers each word to expandCommandFile; that reads a file through streamWords
// and calls gatherWords on the result, so nested words land in place and in order. The state is
// shared by the whole process.
struct CmdlineState {
  const char *progname = "";
  bool named = false;
  bool zvdebugSeen = false;
  // Command files being expanded (device and inode): a file that names
  // itself, directly or through others, stays an ordinary word instead of
  // being read without end.
  std::vector<std::pair<dev_t, ino_t>> open;
};
CmdlineState cmdline;

// The words of every line of the command file `path`, with the reader of
// command files.
void streamWords(FILE *f, const char *path, vector *words) {
  // Carried from one osdep_readArgLine call to the next, so it is set once per file, not per line.
  size_t used = 0;
  for (;;) {
    char *line = osdep_readArgLine(f, &used, path);
    if (!line) break;
    char **args = osdep_getargs(line, cmdline.progname);
    for (int i = 1; i < osdep_argc; ++i) vec_add(words, cache_string(args[i]));
    free(line);
  }
}

void gatherWords(vector *in, vector *out, cmdline_callback callback);

// Expands "@file" when the file can be read and is not being expanded
// already; false leaves the word to be taken as it is.
bool expandCommandFile(const char *word, vector *out, cmdline_callback callback) {
  if (word[0] != '@' || word[1] == '\0') return false;
  const char *path = word + 1;
  struct stat st;
  if (stat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  for (const auto &id : cmdline.open)
    if (id.first == st.st_dev && id.second == st.st_ino) return false;
  FILE *f = fopen(path, "r");
  if (!f) return false;
  vector *words = vec_new();
  streamWords(f, path, words);
  fclose(f);
  // Pushed after the file is closed, so nesting keeps no files open, and popped once its words are
  // done, so only cycles are refused. If a.cmd holds "x @a.cmd", the result is x and the literal
  // word @a.cmd; naming a.cmd twice in a row expands it twice.
  cmdline.open.emplace_back(st.st_dev, st.st_ino);
  gatherWords(words, out, callback);
  cmdline.open.pop_back();
  vec_destroy(words);
  return true;
}

void gatherWords(vector *in, vector *out, cmdline_callback callback) {
  for (uint32_t i = 0; i < vec_size(in); ++i) {
    const char *word = static_cast<const char *>(vec_elementAt(in, i));
    // Runs before the tests below, so the callback sees empty words too, and an "@file" word ahead
    // of that file's words.
    if (callback) callback(word);
    if (expandCommandFile(word, out, callback)) continue;
    if (*word == '\0') continue;
    // Matches on the first 9 characters, so "--zvdebug=1" counts too; the word still goes into the
    // list.
    if (strncmp(word, "--zvdebug", 9) == 0) {
      zvdebug_parseOption(word);
      cmdline.zvdebugSeen = true;
    }
    vec_add(out, cache_string(word));
  }
}

}  // namespace

vector *cmdline_gather(int argc, char **argv, cmdline_callback callback) {
  // Only the first gathering sets the name, even if that name is empty.
  if (!cmdline.named) {
    cmdline.named = true;
    cmdline.progname = cache_string(argc > 0 && argv[0] ? osdep_basename(argv[0]) : "");
  }
  vector *in = vec_new();
  for (int i = 1; i < argc; ++i)
    if (argv[i]) vec_add(in, argv[i]);
  vector *out = vec_new();
  gatherWords(in, out, callback);
  vec_destroy(in);
  return out;
}

vector *cmdline_gather_cb_traced(int argc, char **argv, cmdline_callback callback) {
  vector *words = cmdline_gather(argc, argv, callback);
  // Tested after gathering, because a "--zvdebug" word takes effect while the words are gathered.
  if (zvdebug_flags) zvdebug_logArgv(argc, argv);
  return words;
}

vector *cmdline_gather_traced(int argc, char **argv) {
  return cmdline_gather_cb_traced(argc, argv, nullptr);
}

const char *cmdline_progname(void) { return cmdline.progname; }

bool cmdline_zvdebug_seen(void) { return cmdline.zvdebugSeen; }

void cmdline_file_words(const char *path, vector *words) {
  FILE *f = path ? fopen(path, "r") : nullptr;
  if (!f) return;
  streamWords(f, path, words);
  fclose(f);
}

std::string cmdline_file_word(const char *argument) {
  std::string out;
  for (const char *p = argument; *p; ++p) {
    if (*p == '\\' || *p == '\'' || *p == '"' || *p == ' ') out += '\\';
    out += *p;
  }
  return out;
}

std::string cmdline_file_line(const char *argument) {
  std::string word = cmdline_file_word(argument);
  return strpbrk(argument, " \t\n\r") ? '"' + word + '"' : word;
}

int cmdline_spawn(vector *args, bool forced, bool echo) {
  const char *program = static_cast<const char *>(vec_elementAt(args, 0));
  std::string joined;
  for (uint32_t i = 1; i < vec_size(args); ++i) {
    if (i > 1) joined += ' ';
    joined += static_cast<const char *>(vec_elementAt(args, i));
  }
  // The 1 is the blank between program and words: 8 and 10 characters make 19, and a length equal
  // to the limit still passes.
  if (!forced && strlen(program) + joined.size() + 1 <= osdep_maxCmdLine()) {
    if (echo) printf("%s %s\n", program, joined.c_str());
    // Flushed so that text buffered here comes out before the child's own output.
    fflush(stdout);
    fflush(stderr);
    return zvdebug_run(program, args, 0);
  }

  char *name = osdep_tempFileSuffix(".cmd");
  FILE *f = name ? fopen(name, "w") : nullptr;
  if (!f) {
    ZVDEBUG_TRACEF("Could not create command file \"%s\"", name ? name : "");
    free(name);
    return -1;
  }
  for (uint32_t i = 1; i < vec_size(args); ++i) {
    const char *word = static_cast<const char *>(vec_elementAt(args, i));
    if (strpbrk(word, "\t\n")) {
      fclose(f);
      alert_fatal(msg::argument_for_holds_a_tab_or, word, osdep_basename(program));
    }
    fprintf(f, "%s\n", cmdline_file_line(word).c_str());
  }
  // ferror has to be asked while the stream is open; fclose can still fail on the last buffered
  // data.
  bool written = !ferror(f);
  if (fclose(f) != 0) written = false;
  if (!written) {
    ZVDEBUG_TRACEF("Could not create command file \"%s\"", name);
    free(name);
    return -1;
  }

  const char *atFile = cache_concat("@", name);
  free(name);
  if (echo) printf("%s %s [ %s ]\n", program, atFile, joined.c_str());
  fflush(stdout);
  fflush(stderr);
  vector *run = vec_new();
  vec_add(run, program);
  vec_add(run, atFile);
  int status = zvdebug_run(program, run, 0);
  vec_destroy(run);
  return status;
}

// Restores every default, the stack of open files included, so the next gathering sets the name
// again.
void cmdline_reset(void) { cmdline = {}; }
