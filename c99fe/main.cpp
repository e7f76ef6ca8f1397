// clang: the C99 front end the driver starts in C99 mode.  It takes a
// gcc-style command line, preprocesses the source with the preprocessor's
// code and parses it with the parser's code, both in C99 mode, and writes
// p-code (-S), preprocessed text (-E) and a gcc-style dependency file (-MF).
//
// Each stage runs in a child process of its own: the preprocessor and the
// parser keep their run state in globals and end a failed run with exit(),
// so a fresh process per stage keeps them apart exactly as the separate
// programs are.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../cprep/options.h"
#include "alert.h"
#include "chipinfo.h"
#include "cstd.h"
#include "intsrc.h"
#include "msgids.h"
#include "osdep.h"
#include "registry.h"
#include "run.h"
#include "sigclean.h"
#include "zvinstdir.h"

namespace {

// The exit status of an interrupted run, as the other programs use.
constexpr int STATUS_INTERRUPTED = 4;
// Significant initial characters of an identifier in C99.
constexpr int C99_IDENT_LENGTH = 63;

struct FrontEnd {
  std::vector<std::string> prep;         // preprocessor words, in order
  std::vector<std::string> system_dirs;  // -isystem, searched after -I
  std::vector<std::string> parser;       // -Xclang words and user parser words
  std::vector<std::string> defined;      // names of -D without a value
  std::string source;
  std::string output;
  std::string depfile;
  bool compile = false;     // -S
  bool preprocess = false;  // -E
  bool deps = false;        // -MD or -MMD
  bool dep_system = false;  // -MD: system headers listed too
  bool assembler = false;   // --language=assembler-with-cpp
  bool bad = false;
  // The device's record, read once for the parser's settings and kept, as
  // the other programs keep theirs, for the whole run.
  const chip_info *chip = nullptr;
};

FrontEnd fe;

const char *after(const char *arg, const char *prefix) {
  size_t n = std::strlen(prefix);
  return std::strncmp(arg, prefix, n) == 0 ? arg + n : nullptr;
}

void bad_option(int number, const char *arg) {
  alert_msg(number, arg);
  fe.bad = true;
}

void read_arguments(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    const char *v;
    // The option with its value in the next word, when it is not joined.
    auto value = [&](const char *joined) -> const char * {
      if (*joined) return joined;
      if (i + 1 < argc) return argv[++i];
      bad_option(msg::option_needs_an_argument, a);
      return nullptr;
    };
    if (a[0] != '-' || a[1] == '\0') {
      if (!fe.source.empty()) {
        bad_option(msg::more_than_one_source_file_given, a);
        continue;
      }
      fe.source = a;
    } else if (std::strcmp(a, "-Xclang") == 0) {
      if (i + 1 < argc)
        fe.parser.push_back(argv[++i]);
      else
        bad_option(msg::option_needs_an_argument, a);
    } else if (std::strcmp(a, "-S") == 0) {
      fe.compile = true;
    } else if (std::strcmp(a, "-E") == 0) {
      fe.preprocess = true;
    } else if (std::strcmp(a, "-dM") == 0) {
      fe.prep.push_back(a);
    } else if (std::strcmp(a, "-MD") == 0 || std::strcmp(a, "-MMD") == 0) {
      fe.deps = true;
      fe.dep_system = a[2] == 'D';
    } else if ((v = after(a, "-MF"))) {
      if ((v = value(v))) fe.depfile = v;
    } else if ((v = after(a, "-isystem"))) {
      if ((v = value(v))) fe.system_dirs.push_back(v);
    } else if ((v = after(a, "-o"))) {
      if ((v = value(v))) fe.output = v;
    } else if (a[1] == 'D' || a[1] == 'U' || a[1] == 'I') {
      const char *w = a[2] ? a : nullptr;
      std::string word = a;
      if (!w) {
        if (!(v = value(""))) continue;
        word += v;
      }
      if (a[1] == 'D' && word.find('=') == std::string::npos) fe.defined.push_back(word.substr(2));
      fe.prep.push_back(word);
    } else if ((v = after(a, "--include="))) {
      fe.prep.push_back(a);
    } else if ((v = after(a, "--language="))) {
      if (std::strcmp(v, "assembler-with-cpp") == 0)
        fe.assembler = true;
      else if (std::strcmp(v, "c") != 0)
        bad_option(msg::unknown_option, a);
    } else if ((v = after(a, "-std="))) {
      if (std::strcmp(v, "c99") != 0) bad_option(msg::unknown_option, a);
    } else if (std::strcmp(a, "-pedantic") == 0) {
      // The parser's C99 checks are always on.
    } else {
      // Anything else is an option of the parser, as the user gave it.
      fe.parser.push_back(a);
    }
  }
  if (fe.source.empty()) {
    alert_msg(msg::no_source_file_given);
    fe.bad = true;
  }
}

// The device: the driver defines "__<name>", "__<name>__" and "_<name>" for
// the chip's name (and its alias); the first name defined all three ways is
// the chip's.
std::string chip_name(void) {
  auto has = [](const std::string &n) {
    for (const std::string &d : fe.defined)
      if (d == n) return true;
    return false;
  };
  for (const std::string &d : fe.defined) {
    if (d.size() < 3 || d.compare(0, 2, "__") != 0 || d.compare(d.size() - 2, 2, "__") == 0)
      continue;
    std::string name = d.substr(2);
    if (has("__" + name + "__") && has("_" + name)) return name;
  }
  return "";
}

// The cmode: the driver defines __UCX__ or __IAR__ in those modes.
const char *cmode_option(void) {
  for (const std::string &d : fe.defined) {
    if (d == "__UCX__") return "--cmode=ucx";
    if (d == "__IAR__") return "--cmode=iar";
  }
  return "--cmode=mvn";
}

// The message layout: message formats in the environment (the driver
// passes its own there) ask for the plain layout without source echo, as
// the driver asks the preprocessor and the parser with "-E1".
bool formats_given(void) {
  return std::getenv("MVN_ERR_FORMAT") || std::getenv("MVN_WARN_FORMAT") ||
         std::getenv("MVN_MSG_FORMAT");
}

// Runs `stage` with the words `words` (the program name first) in a child
// process in C99 mode and returns its exit status.  A terminating signal
// meanwhile goes to the stage, which removes its own output, and then ends
// this program too.
int run_stage(int (*stage)(int, char **), const std::vector<std::string> &words) {
  std::fflush(nullptr);
  pid_t pid = osdep_forkChild(false);
  if (pid < 0) {
    alert_plain("can't start the %s: %s", words[0].c_str(), std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    std::vector<char *> argv;
    for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    cstd_set(CSTD_C99);
    int status = stage(static_cast<int>(words.size()), argv.data());
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  if (osdep_waitChild(pid, &status) != 0) return 1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGINT ? STATUS_INTERRUPTED : 1;
}

// The preprocessor's words: the options, then the source and the output.
std::vector<std::string> prep_words(const std::string &output, bool dependencies) {
  std::vector<std::string> w{"cprep", cmode_option()};
  // Assembly sources keep names of any length, as the driver asks the
  // preprocessor in C90 mode.
  w.push_back("-N" + std::to_string(fe.assembler ? 255 : C99_IDENT_LENGTH));
  // The driver undefines the names another C99 compiler would predefine;
  // here most of them were never defined, which is no news.
  w.push_back("--msgdisable=177");
  if (formats_given()) w.push_back("-E1");
  for (const std::string &p : fe.prep) w.push_back(p);
  for (const std::string &d : fe.system_dirs) w.push_back("-I" + d);
  if (dependencies) {
    w.push_back("-Lgcc");
    if (!fe.dep_system) w.push_back("--dep_nosys");
  }
  w.push_back(fe.source);
  w.push_back(output.empty() ? "-" : output);
  return w;
}

// The parser's words: the settings the driver gives the parser for the
// device family, the derived ones, the words of the command line, then the
// input, the output and the string file.
std::vector<std::string> parser_words(const std::string &input, const std::string &strings) {
  std::vector<std::string> w{"vem",
                             cmode_option(),
                             "-Tunsupported,s",
                             "-Tdeprecated",
                             "-Taddress,i",
                             "--longlong=1",
                             "--bool=1",
                             "-v",
                             "-N" + std::to_string(C99_IDENT_LENGTH),
                             "-u"};
  // The printf-family calls' format features, for the driver's feature pass
  // (as the driver asks the C90 parser for them).
  w.push_back("-fp");
  std::string chip = chip_name();
  if (!fe.chip && !chip.empty() && zvinstdir(ZVINSTDIR_VERSION))
    fe.chip = chipinfo_load_chip(nullptr, chip.c_str());
  const chip_info *ci = fe.chip;
  // The device's configuration data and map, where the installation has
  // them (named after the alias where the device has one).
  for (const char *kind : {"cfgdata", "cfgmap"}) {
    std::string path;
    if (ci) {
      std::string file = ci->c_alias ? ci->c_alias : ci->c_name;
      for (char &c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const char *p = reg_mkpath(REG_DAT, (std::string(kind) + "/" + file + "." + kind).c_str());
      if (p && osdep_exists(p)) path = p;
    }
    w.push_back(std::string("--") + kind + "=" + (path.empty() ? "disabled" : path));
  }
  if (formats_given()) w.push_back("-E1");
  for (const std::string &p : fe.parser) w.push_back(p);
  for (const char *o : {"-Gstrings,const", "-M", "-B", "-Y", "-r", "-J"}) w.push_back(o);
  if (ci) {
    if (ci->c_intsrc)
      for (uint32_t irq = 0; irq <= ci->c_intsrc->it_maxIRQ; ++irq)
        if (const char *name = chip_irqName(ci, irq))
          w.push_back("--irq=" + std::to_string(irq) + "," + name);
    if (ci->c_ivtbase) w.push_back("--ivtbase=" + std::to_string(chip_ivtBase(ci)));
  }
  w.push_back(input);
  w.push_back(fe.output.empty() ? "-" : fe.output);
  w.push_back(strings);
  return w;
}

// A new private file for an intermediate result, removed on an interrupt.
std::string private_file(void) {
  const char *dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zvc99XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) alert_fatal(msg::can_t_create_temporary_file);
  close(fd);
  osdep_removeOnSignal(buf.data());
  return buf.data();
}

void drop_file(const std::string &name) {
  std::remove(name.c_str());
  osdep_keepOnSignal(name.c_str());
}

int run(int argc, char **argv) {
  alert_setComponent("clang");
  alert_setFormats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
  osdep_catchSignals(STATUS_INTERRUPTED, nullptr);
  // A long command line comes in a command file ("@" and its name).
  osdep_mainArgs(&argc, &argv, "clang");
  read_arguments(argc, argv);
  if (fe.bad) return 1;
  // The parser reads a private copy of the preprocessed text, so it cannot
  // tell that its output is the source: checked here, before any stage.
  const std::pair<const std::string *, const char *> outputs[] = {{&fe.output, "output"},
                                                                  {&fe.depfile, "dependency"}};
  for (const auto &[name, kind] : outputs)
    if (!name->empty() && !fe.source.empty() && osdep_sameFile(name->c_str(), fe.source.c_str()))
      alert_fatal(msg::can_t_write_file_it_is, kind, name->c_str());
  if (fe.deps && !fe.depfile.empty()) {
    int status = run_stage(cprep_run, prep_words(fe.depfile, true));
    if (status != 0) return status;
  }
  if (fe.preprocess || !fe.compile) return run_stage(cprep_run, prep_words(fe.output, false));
  std::string text = private_file();
  std::string strings = private_file();
  int status = run_stage(cprep_run, prep_words(text, false));
  if (status == 0) status = run_stage(vem_run, parser_words(text, strings));
  drop_file(text);
  drop_file(strings);
  return status;
}

}  // namespace

int main(int argc, char **argv) { return run(argc, argv); }
