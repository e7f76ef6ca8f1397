#include "annolist.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "cmdline.h"
#include "msgids.h"
#include "osdep.h"
#include "sigclean.h"
#include "vector.h"
#include "zvdebug.h"

AnnolistState annolist;

namespace {

// The exit routine: an unfinished output file is removed.
void cleanup(int status) {
  (void)status;
  if (annolist.inPlace) {
    osdep_discardBeside(annolist.output, annolist.replacement);
    annolist.output = nullptr;
    annolist.inPlace = false;
  }
  if (annolist.output) {
    std::fclose(annolist.output);
    annolist.output = nullptr;
  }
  if (!annolist.outputName.empty()) {
    osdep_removeOutput(annolist.outputName.c_str());
    osdep_keepOnSignal(annolist.outputName.c_str());
    annolist.outputName.clear();
  }
  zvdebug_finish();
}

[[noreturn]] void end(int status) {
  cleanup(status);
  std::exit(status);
}

// A message line, then the end of the run with status 1.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  alert_vplain(format, ap);
  va_end(ap);
  end(1);
}

std::string trimLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A line of the form "#word": a directive that the preprocessor passed on
// (#pragma and its like), a line of the source rather than a line marker.
bool isDirectiveLine(const std::string &line) {
  size_t i = 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && (std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == '_');
}

// The extension of an argument: the text after its last ".", or "".
std::string extensionOf(const char *arg) {
  const char *dot = std::strrchr(arg, '.');
  return dot ? dot + 1 : "";
}

bool sameFile(const std::string &a, const std::string &b) {
  return a == b || osdep_sameFile(a.c_str(), b.c_str());
}

// Creates an output file, registered for removal until it is complete.
FILE *createOutput(const std::string &name) {
  FILE *f = osdep_createOutput(name.c_str(), "w");
  if (!f) return nullptr;
  annolist.outputName = name;
  annolist.output = f;
  return f;
}

// Closes the output; false when anything of it could not be written.
bool closeOutput() {
  FILE *f = annolist.output;
  annolist.output = nullptr;
  bool ok = std::ferror(f) == 0;
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

// The output is complete: it stays.
void keepOutput() {
  osdep_keepOnSignal(annolist.outputName.c_str());
  annolist.outputName.clear();
}

// Opens an input for reading through the bounded-input path: an input that
// holds more than any source or p-code file ends the run.
FILE *openInput(const std::string &name) {
  const char *readPath = name.c_str();
  if (osdep_checkInput(name.c_str(), OSDEP_MAX_INPUT, &readPath) == OSDEP_INPUT_TOO_LARGE)
    fail("input file \"%s\" holds more than %u MB, more than this program reads", name.c_str(),
         OSDEP_MAX_INPUT >> 20);
  return std::fopen(readPath, "r");
}

struct Inputs {
  std::string vem, pre, csrc, lst, out;
  bool haveOut = false;
};

void remember(std::string &slot, const char *arg, const char *kind) {
  if (!slot.empty())
    fail("More than one %s file was provided; \"%s\", \"%s\"\n", kind, slot.c_str(), arg);
  slot = arg;
}

Inputs readArguments(vector *words) {
  Inputs in;
  for (uint32_t i = 0; i < vec_size(words); ++i) {
    const char *w = static_cast<const char *>(vec_elementAt(words, i));
    if (w[0] == '-') {
      if (w[1] == 'o' && w[2]) {
        in.out = w + 2;
        in.haveOut = true;
      } else if (std::strcmp(w, "-v") == 0 || w[1] == '-') {
        // accepted, no effect
      } else {
        fail("invalid option");
      }
      continue;
    }
    std::string ext = extensionOf(w);
    if (ext == "vem" || ext == "bc")
      remember(in.vem, w, "vem");
    else if (ext == "i" || ext == "pre")
      remember(in.pre, w, "source");
    else if (ext == "c")
      remember(in.csrc, w, "source");
    else if (ext == "lst")
      remember(in.lst, w, "lst");
  }
  return in;
}

void numberedListing(const Inputs &in) {
  const std::string &target = !in.lst.empty() ? in.lst : in.out;
  if (target.empty()) fail("Missing vem file or output lst file");
  FILE *src = openInput(in.csrc);
  if (!src) fail("could not open source file \"%s\"", in.csrc.c_str());
  // Opening the source itself for writing would empty it before it is read.
  if (sameFile(in.csrc, target)) fail("source file \"%s\" is also the lst file", in.csrc.c_str());
  FILE *out = createOutput(target);
  if (!out) fail("could not open lst file \"%s\"", target.c_str());
  write_listing(src, out);
  std::fclose(src);
  if (!closeOutput()) fail("could not write lst file \"%s\"", target.c_str());
  keepOutput();
}

void annotate(const Inputs &in) {
  if (in.vem.empty()) fail("Missing vem file");
  FILE *pre = openInput(in.pre);
  if (!pre) fail("could not open source file \"%s\"", in.pre.c_str());
  process_source_file(pre);
  std::fclose(pre);

  FILE *vem = openInput(in.vem);
  if (!vem) fail("could not open vem file \"%s\"", in.vem.c_str());
  bool inPlace = !in.haveOut || sameFile(in.out, in.vem);
  // The preprocessed source has been read, but it is the user's file.
  if (!inPlace && sameFile(in.out, in.pre))
    alert_fatal(msg::can_t_write_file_it_is, "output", in.out.c_str());
  FILE *out = nullptr;
  if (inPlace) {
    // The annotated copy is written to a new file of its own beside the
    // p-code file and then takes the p-code file's name.
    int fd = osdep_createBeside(in.vem.c_str(), "annolist", &annolist.replacement);
    if (fd < 0) fail("could not open output file \"%s\"", annolist.replacement.path.c_str());
    out = fdopen(fd, "w");
    if (!out) {
      close(fd);
      osdep_discardBeside(nullptr, annolist.replacement);
      fail("could not open output file \"%s\"", in.vem.c_str());
    }
    annolist.output = out;
    annolist.inPlace = true;
  } else {
    out = createOutput(in.out);
    if (!out) fail("could not open output file \"%s\"", in.out.c_str());
  }
  process_vem_file(vem, out);
  std::fclose(vem);
  if (inPlace) {
    bool written = std::ferror(out) == 0;
    annolist.output = nullptr;
    annolist.inPlace = false;
    if (!written) {
      osdep_discardBeside(out, annolist.replacement);
      fail("could not write output file \"%s\"", in.vem.c_str());
    }
    if (osdep_finishBeside(out, annolist.replacement) != 0)
      fail("could not write output file \"%s\"", in.vem.c_str());
    return;
  }
  if (!closeOutput()) fail("could not write output file \"%s\"", annolist.outputName.c_str());
  keepOutput();
}

}  // namespace

bool annolist_readLine(FILE *in, std::string &line) {
  line.clear();
  int c;
  while ((c = std::getc(in)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !line.empty();
}

bool annolist_lineNumber(const char *text, long &number) {
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  // Accumulated as a negative number, which reaches LONG_MIN as well.
  long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    int digit = *p - '0';
    if (value < (LONG_MIN + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative && value == LONG_MIN) return false;
  number = negative ? value : -value;
  return true;
}

void process_source_file(FILE *in) {
  long current = 0;
  std::string file;
  std::string line;
  while (annolist_readLine(in, line)) {
    if (line[0] == '#' && !isDirectiveLine(line)) {
      long number;
      if (!annolist_lineNumber(line.c_str() + 1, number)) {
        alert_plain("error reading input source file");
        number = -1;
      }
      current = number;
      size_t first = line.find('"');
      size_t last = line.rfind('"');
      if (first != std::string::npos && last > first + 1)
        file = line.substr(first + 1, last - first - 1);
      continue;
    }
    annolist.lines[file][current].push_back(trimLineEnd(line));
    // The lines after a marker of the largest number all keep it.
    if (current < LONG_MAX) ++current;
  }
}

void process_vem_file(FILE *in, FILE *out) {
  long current = -1;
  std::string file;
  std::string line;
  while (annolist_readLine(in, line)) {
    std::fwrite(line.data(), 1, line.size(), out);
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '"') continue;
    if (!annolist_lineNumber(line.c_str() + p + 1, current)) {
      alert_plain("error processing input VEM");
      current = -1;
    }
    size_t q = p + 1;
    while (q < line.size() &&
           (line[q] == ' ' || line[q] == '"' || std::isdigit(static_cast<unsigned char>(line[q]))))
      ++q;
    std::string rest = line.substr(q);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    if (!rest.empty()) file = rest;
    ZVDEBUG_TRACEF("current_line = %lu", static_cast<unsigned long>(current));
    ZVDEBUG_TRACEF("current_file = \"%s\"", file.c_str());
    auto byFile = annolist.lines.find(file);
    if (byFile == annolist.lines.end()) continue;
    auto byLine = byFile->second.find(current);
    if (byLine == byFile->second.end()) continue;
    ZVDEBUG_TRACEF("found %u lines", static_cast<unsigned>(byLine->second.size()));
    for (const std::string &text : byLine->second) {
      ZVDEBUG_TRACEF("line = \"%s\"", text.c_str());
      std::fprintf(out, "[; ;%s: %ld: %s\n", file.c_str(), current, text.c_str());
    }
  }
}

void write_listing(FILE *in, FILE *out) {
  long number = 0;
  std::string line;
  while (annolist_readLine(in, line)) {
    std::fprintf(out, "%6ld: ", ++number);
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

int annolist_run(int argc, char **argv) {
  alert_setComponent("annolist");
  alert_setCleanup(cleanup);
  // An interrupted run leaves no half-written output behind.
  osdep_catchSignals(1, nullptr);
  vector *words = cmdline_gather_traced(argc, argv);
  if (vec_size(words) == 0) {
    vec_destroy(words);
    fail("%s: fatal error: no input files.", cmdline_progname());
  }
  Inputs in = readArguments(words);
  vec_destroy(words);  // the inputs hold copies of the words

  // The listing file counts as an output as -o does: the driver names the
  // source and the listing file only.
  bool haveOutput = in.haveOut || !in.lst.empty();
  if (!in.pre.empty()) {
    if (in.vem.empty() && !haveOutput) fail("Missing vem file or output lst file");
    if (!in.csrc.empty())
      numberedListing(in);
    else
      annotate(in);
  } else {
    if (in.csrc.empty()) fail("Missing source file");
    if (in.vem.empty() && !haveOutput) fail("Missing vem file or output lst file");
    numberedListing(in);
  }
  cleanup(0);
  return 0;
}
