// mdgen: the machine-description generator, run by the build.
//
//   mdgen -p <predicate list> -o <tables.cpp> [-d <header dir>] [-w] <rule source>
//
// Writes the tables (and, with -d, the headers of the back end's code into
// that directory: a header left as it was when its text is unchanged, so
// that a change of the rules alone recompiles nothing else), or reports every problem of the inputs as
// "file:line: error: text" on standard error and ends with status 1,
// leaving no output file behind.  With -w it also lists, as warnings on
// standard error, the rules that can never be chosen because an earlier
// rule of their run always wins (the build leaves it off, to stay quiet).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mdgen.h"

namespace {

bool readFile(const std::string &path, std::string *text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return !in.bad();
}

// Writes the text beside `path` under a fresh name and renames it into
// place, so that a reader never sees a partial file.
bool writeFile(const std::string &path, const std::string &text) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string tmpl = dir + "/.mdgenXXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  fchmod(fd, 0644);
  const char *p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      unlink(name.data());
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (close(fd) != 0 || rename(name.data(), path.c_str()) != 0) {
    unlink(name.data());
    return false;
  }
  return true;
}

// Writes a header only when its text differs from the file's.
bool writeHeader(const std::string &path, const std::string &text) {
  std::string old;
  if (readFile(path, &old) && old == text) return true;
  return writeFile(path, text);
}

int usage() {
  fprintf(stderr,
          "usage: mdgen -p <predicate list> -o <tables.cpp> [-d <header dir>] [-w] <rule "
          "source>\n");
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  std::string predicates, output, headerDir, rules;
  bool warn = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-p") == 0 && i + 1 < argc)
      predicates = argv[++i];
    else if (strcmp(argv[i], "-o") == 0 && i + 1 < argc)
      output = argv[++i];
    else if (strcmp(argv[i], "-d") == 0 && i + 1 < argc)
      headerDir = argv[++i];
    else if (strcmp(argv[i], "-w") == 0)
      warn = true;
    else if (argv[i][0] != '-' && rules.empty())
      rules = argv[i];
    else
      return usage();
  }
  if (predicates.empty() || output.empty() || rules.empty()) return usage();
  MdgenInput in;
  in.rulesName = rules;
  in.predicatesName = predicates;
  if (!readFile(rules, &in.rulesText)) {
    fprintf(stderr, "%s: cannot read: %s\n", rules.c_str(), strerror(errno));
    return 1;
  }
  if (!readFile(predicates, &in.predicatesText)) {
    fprintf(stderr, "%s: cannot read: %s\n", predicates.c_str(), strerror(errno));
    return 1;
  }
  std::string text;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  MdgenHeaders headers;
  if (!mdgen_generate(in, &text, &errors, &headers, warn ? &warnings : nullptr)) {
    for (const std::string &e : errors) fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  for (const std::string &w : warnings) fprintf(stderr, "%s\n", w.c_str());
  if (!headerDir.empty()) {
    const struct {
      const char *name;
      const std::string &text;
    } written[] = {{"md_predicates.h", headers.predicates},
                   {"md_escapes.h", headers.escapes},
                   {"cg_mdbuild.h", headers.figures}};
    for (const auto &w : written) {
      std::string path = headerDir + "/" + w.name;
      if (!writeHeader(path, w.text)) {
        fprintf(stderr, "%s: cannot write: %s\n", path.c_str(), strerror(errno));
        return 1;
      }
    }
  }
  if (!writeFile(output, text)) {
    fprintf(stderr, "%s: cannot write: %s\n", output.c_str(), strerror(errno));
    return 1;
  }
  return 0;
}
