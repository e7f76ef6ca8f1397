// osdep: the argument reader.  Every program takes its arguments from its
// command line, from a command file named by a lone "@file" argument, or
// typed at a prompt on standard input; the drivers also split option texts
// with it.
#include "osdep.h"

#include "alert.h"
#include "msgids.h"
#include "stringcache.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int osdep_argc = 0;

namespace {

// The argument array: null-terminated; it starts with 1024 entries and
// doubles, so that a list of millions of words costs as many copies.
char **argArray = nullptr;
size_t argCapacity = 0;
size_t argCount = 0;

// Every empty word is this one string: a line of blanks gives as many
// empty words as it has blanks, and none of them needs memory of its own.
char emptyWord[1] = "";

// What standard input holds, for the message when it holds too much.
const char *stdinName = "standard input";

// The words of earlier calls: callers may still hold them, so they stay for
// the rest of the run, kept here once the array is refilled.
char **keptWords = nullptr;
size_t keptCapacity = 0;
size_t keptCount = 0;

void keepWords(void) {
  if (keptCount + argCount > keptCapacity) {
    size_t grown = keptCapacity + argCount + 1024;
    char **bigger = static_cast<char **>(mem_calloc(grown * sizeof *bigger));
    if (keptCount) memcpy(bigger, keptWords, keptCount * sizeof *keptWords);
    free(keptWords);
    keptWords = bigger;
    keptCapacity = grown;
  }
  for (size_t i = 0; i < argCount; ++i) keptWords[keptCount++] = argArray[i];
}

void appendArg(const std::string &word) {
  if (argCapacity == 0) {
    argCapacity = 1024;
    argArray = static_cast<char **>(mem_calloc(argCapacity * sizeof *argArray));
  }
  if (argCount >= argCapacity - 1) {
    size_t grown = argCapacity * 2;
    char **bigger = static_cast<char **>(mem_calloc(grown * sizeof *bigger));
    memcpy(bigger, argArray, argCount * sizeof *argArray);
    free(argArray);
    argArray = bigger;
    argCapacity = grown;
  }
  if (word.empty()) {
    argArray[argCount++] = emptyWord;
    return;
  }
  char *copy = static_cast<char *>(mem_calloc(word.size() + 1));
  memcpy(copy, word.data(), word.size());
  argArray[argCount++] = copy;
}

// Splits one line into words and appends them.  A word that grows past the
// limit is reported (917), kept at the limit, and ends the line.
void splitLine(const char *line) {
  std::string word;
  char quote = 0;
  bool backslash = false;
  bool tooLong = false;

  // Stores one character; false when the word is already at the limit.
  auto store = [&](char c) {
    if (word.size() >= OSDEP_MAX_WORD) {
      tooLong = true;
      return false;
    }
    word += c;
    return true;
  };

  for (const char *p = line;; ++p) {
    char c = *p;
    if (c == '\0') {
      if (!word.empty()) appendArg(word);
      return;
    }
    if (c == '\t' || c == '\n') {
      appendArg(word);
      word.clear();
      backslash = false;
      continue;
    }
    bool ok = true;
    if (c == ' ') {
      if (backslash) {
        ok = store(' ');
        backslash = false;
      } else if (quote) {
        ok = store(' ');
      } else {
        appendArg(word);
        word.clear();
      }
    } else if (c == '\'' || c == '"') {
      if (backslash) {
        ok = store(c);
        backslash = false;
      } else if (!quote) {
        quote = c;
      } else if (quote == c) {
        quote = 0;
      } else {
        ok = store(c);
      }
    } else if (c == '\\') {
      if (!backslash) {
        backslash = true;
      } else {
        ok = store('\\');
        backslash = false;
      }
    } else {
      if (backslash) {
        ok = store('\\') && store(c);
        backslash = false;
      } else {
        ok = store(c);
      }
    }
    if (!ok && tooLong) {
      alert_msg(917);
      appendArg(word);
      return;
    }
  }
}

}  // namespace

char *osdep_readLine(FILE *stream) {
  if (!stream) return nullptr;
  const char *line = cache_readLine(stream);
  if (!line) return nullptr;
  size_t n = strlen(line);
  char *copy = static_cast<char *>(mem_calloc(n + 1));
  memcpy(copy, line, n);
  return copy;
}

char *osdep_readArgLine(FILE *stream, size_t *used, const char *name) {
  if (!stream) return nullptr;
  std::string line;
  bool any = false, ended = false;
  int c;
  flockfile(stream);
  while ((c = getc_unlocked(stream)) != EOF) {
    any = true;
    if (++*used > OSDEP_MAX_ARGS_TEXT) {
      funlockfile(stream);
      alert_msg(msg::input_file_holds_more_than_mb, name ? name : stdinName,
                static_cast<unsigned>(OSDEP_MAX_ARGS_TEXT >> 20));
      return nullptr;  // reached only when the fatal message is disabled
    }
    // A zero byte ends the text of the line; the rest of the line is read
    // and dropped.
    if (c == '\0') ended = true;
    if (!ended) line += static_cast<char>(c);
    if (c == '\n') {
      if (ended) line += '\n';
      break;
    }
  }
  funlockfile(stream);
  if (!any) return nullptr;
  char *copy = static_cast<char *>(mem_calloc(line.size() + 1));
  memcpy(copy, line.data(), line.size());
  return copy;
}

char **osdep_getargs(const char *text, const char *programName) {
  // Each call refills the array from element 0.  The words of earlier calls
  // stay allocated: callers may still hold them.
  keepWords();
  argCount = 0;
  appendArg(programName ? programName : "");
  if (text) {
    splitLine(text);
  } else {
    bool prompt = isatty(0) != 0;
    size_t used = 0;
    for (;;) {
      if (prompt) {
        printf("%s> ", programName ? programName : "");
        fflush(stdout);
      }
      char *line = osdep_readArgLine(stdin, &used, nullptr);
      if (!line) break;
      splitLine(line);
      free(line);
    }
  }
  argArray[argCount] = nullptr;
  osdep_argc = static_cast<int>(argCount);
  return argArray;
}

void osdep_mainArgs(int *argc, char ***argv, const char *promptName) {
  if (*argc <= 1) {
    *argv = osdep_getargs(nullptr, promptName);
    *argc = osdep_argc;
    return;
  }
  if (*argc == 2 && (*argv)[1] && (*argv)[1][0] == '@') {
    const char *file = (*argv)[1] + 1;
    if (!freopen(file, "r", stdin)) alert_msg(141, "command", file);
    stdinName = file;
    *argv = osdep_getargs(nullptr, promptName);
    *argc = osdep_argc;
    stdinName = "standard input";
  }
}
