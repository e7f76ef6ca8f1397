/*
 * Parses the arguments into options, a key and a module list held in the shared libvor state,
 * opens the library, then runs the function for that key. The keys work through callbacks on
 * walk_directory and walk_symbols, which copy, extract or print the entry the walk stands on. The
 * rewriting keys write all directory entries first and all bodies afterwards, with rewind_library
 * in between, and both stages must use the same module order. Listed names not met in the
 * directory are appended by replace, and reported by delete, extract and the listings.
 */
#include "commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "alert.h"
#include "cmode.h"
#include "library.h"
#include "osdep.h"
#include "registry.h"
#include "sigclean.h"
#include "zvdebug.h"

namespace {

[[noreturn]] void usage() {
  lv_fail(LV_FORMAT_ERROR,
          "Usage: libvor [-w][-pwidth] key [subkeys symbol] file.lib [modules ...]");
}

bool startsWith(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Single-letter options of one argument (the text after its "-").
void letterOptions(const char *letters) {
  // Letters can be run together: "-qi" sets both flags, while "-wq" sets only noWarnings because w
  // ends the argument. A lone "-" changes nothing.
  for (const char *p = letters; *p; ++p) {
    switch (std::tolower(static_cast<unsigned char>(*p))) {
      case 'i':
        libvor.baseNames = true;
        break;
      case 'q':
        libvor.quiet = true;
        break;
      case 'w':
        libvor.noWarnings = true;
        return;  // ends the argument
      case 'p': {
        // The digit test keeps strtoll from taking a sign or blanks, so "-p-5" gives the usage
        // text. The clamp comes before the cast to int, and a number too big for strtoll saturates
        // and is clamped too.
        if (!std::isdigit(static_cast<unsigned char>(p[1]))) usage();
        long long width = std::strtoll(p + 1, nullptr, 10);
        libvor.width = width > 1000000 ? 1000000 : static_cast<int>(width);
        return;  // ends the argument
      }
      default:
        usage();
    }
  }
}

// One option argument (beginning "-").
void option(const char *arg) {
  if (std::strcmp(arg, "--ver") == 0) {
    version_banner();
    lv_end(LV_OK);
  }
  if (startsWith(arg, "--edf=") || startsWith(arg, "--emax=") || startsWith(arg, "--msgdisable="))
    return;
  if (startsWith(arg, "--cmode=")) {
    cmode_set(arg + std::strlen("--cmode="));
    return;
  }
  if (startsWith(arg, "--zvdebug=")) {
    zvdebug_parseOption(arg);
    return;
  }
  // Any other option, "--" ones included, is read letter by letter.
  letterOptions(arg + 1);
}

// With no modules listed this returns true and leaves *position unset, so callers must not read it
// then. Otherwise it sets the found flag that forEachUnfound reads after the walk.
bool entryMatches(const char *name, int *position) {
  if (libvor.listed.empty()) return true;
  *position = lv_listedIndex(name);
  if (*position < 0) return false;
  libvor.listed[static_cast<size_t>(*position)].found = true;
  return true;
}

void forEachUnfound() {
  for (const LvListed &m : libvor.listed)
    if (!m.found) lv_noSuchModule(m.name);
}

// Kinds 0, 2 and 6 give D, C and U. The kind is a raw byte from the library, so the range test
// guards the table index.
char kindLetter(uint8_t kind) {
  static const char letters[] = "D?C???U";
  return kind < 7 ? letters[kind] : '?';
}

// --- the keys ------------------------------------------------------------------

void replaceModules() {
  open_body_reader();
  create_temp_library();
  // A listed module that is already in the library keeps its place and gets a newly scanned entry;
  // the others are copied unchanged.
  walk_directory([](const std::string &name, uint32_t) {
    int k = lv_listedIndex(name.c_str());
    if (k >= 0) {
      libvor.listed[static_cast<size_t>(k)].found = true;
      write_directory_entry(name, static_cast<size_t>(k));
    } else {
      copy_directory_entry();
    }
  });
  // New modules go to the end in command-line order. The found flags do not change after this
  // walk, so the last loop picks the same modules for their bodies.
  for (size_t k = 0; k < libvor.listed.size(); ++k)
    if (!libvor.listed[k].found) write_directory_entry(libvor.listed[k].name, k);
  rewind_library();
  // An entry stores a body's size but no offset, so bodies must follow in exactly the order of the
  // entries written above.
  walk_directory([](const std::string &name, uint32_t) {
    int k = lv_listedIndex(name.c_str());
    if (k >= 0)
      copy_module_in(static_cast<size_t>(k));
    else
      copy_module_body();
  });
  for (size_t k = 0; k < libvor.listed.size(); ++k)
    if (!libvor.listed[k].found) copy_module_in(k);
  finish_library();
}

void deleteModules() {
  open_body_reader();
  create_temp_library();
  walk_directory([](const std::string &name, uint32_t) {
    int k = lv_listedIndex(name.c_str());
    if (k >= 0)
      libvor.listed[static_cast<size_t>(k)].found = true;
    else
      copy_directory_entry();
  });
  // This must come before rewind_library, which ends the run once moduleErrors is set: one wrong
  // name leaves the old library as it was.
  forEachUnfound();
  rewind_library();
  walk_directory([](const std::string &name, uint32_t) {
    if (lv_listedIndex(name.c_str()) < 0) copy_module_body();
  });
  finish_library();
}

void extractModules() {
  open_body_reader();
  walk_directory([](const std::string &name, uint32_t) {
    int k;
    if (!entryMatches(name.c_str(), &k)) return;
    // Whatever the library holds, nothing is written outside the current
    // directory.
    if (!lv_safeExtractName(name)) {
      // The error is counted and the walk goes on, so the other modules are still extracted and
      // the run ends with LV_MODULE_ERROR.
      ++libvor.moduleErrors;
      std::fflush(stdout);
      std::fprintf(stderr, "module name leaves the current directory, not extracted: %s\n",
                   name.c_str());
      return;
    }
    // The directory part must exist before extract_module creates the file. The returned string
    // belongs to this code, which frees it.
    if (char *dir = osdep_dirname(name.c_str())) {
      osdep_mkdirs(dir);
      std::free(dir);
    }
    extract_module(name);
  });
  forEachUnfound();
}

void listModules(bool filtered, bool defined, bool undefined, const std::string &filter) {
  uint32_t lastStamp = 0;
  walk_directory([&](const std::string &name, uint32_t stamp) {
    int k;
    if (!entryMatches(name.c_str(), &k)) return;
    bool matched = false;
    uint8_t matchKind = 0;
    if (filtered) {
      // The first symbol that matches decides the letter printed, and later ones are ignored. Any
      // kind other than LV_KIND_DEFINED falls under the u subkey.
      walk_symbols([&](const std::string &symbol, uint8_t kind) {
        if (matched) return;
        bool selected = kind == LV_KIND_DEFINED ? defined : undefined;
        if (!selected) return;
        // One leading underscore is optional: the filter "main" finds "main" and "_main". For an
        // empty symbol, symbol[0] is NUL, so compare is not called with a position past the end.
        if (symbol == filter ||
            (symbol[0] == '_' && symbol.compare(1, std::string::npos, filter) == 0)) {
          matched = true;
          matchKind = kind;
        }
      });
      if (!matched) return;
    }
    // A date is printed only when it differs from the last one printed: stamps 100, 100, 0, 100,
    // 200 give two date lines. ctime supplies the newline.
    if (stamp != 0 && stamp != lastStamp) {
      std::time_t t = static_cast<std::time_t>(stamp);
      std::fputs(std::ctime(&t), stdout);
      lastStamp = stamp;
    }
    std::printf("%*s%s\n", 16, "", name.c_str());
    if (filtered) std::printf("%*s %c\n", 16, "", kindLetter(matchKind));
  });
  forEachUnfound();
}

void listSymbols() {
  // Each symbol is allotted 36 columns after 32 are set aside: width 132 gives 100 / 36 = 2 per
  // line, and width 80 gives 1. Narrow widths still print one.
  int perLine = (libvor.width - 32) / 36;
  if (perLine <= 0) perLine = 1;
  walk_directory([&](const std::string &name, uint32_t) {
    int k;
    if (!entryMatches(name.c_str(), &k)) return;
    std::printf("%s\n%*s", name.c_str(), 16, "");
    int onLine = 0;
    bool first = true;
    walk_symbols([&](const std::string &symbol, uint8_t kind) {
      // The first row's indent was already printed with the module name, so only later rows are
      // padded here.
      if (onLine == 0 && !first) std::printf("%*s", 16, "");
      first = false;
      std::printf("%c %s", kindLetter(kind), symbol.c_str());
      if (++onLine < perLine) {
        std::fputs("  ", stdout);
      } else {
        std::fputc('\n', stdout);
        onLine = 0;
      }
    });
    if (onLine > 0) std::fputc('\n', stdout);
  });
  forEachUnfound();
}

void reorderModules() {
  open_body_reader();
  create_temp_library();
  const int last = static_cast<int>(libvor.listed.size());
  // Unlisted modules share the position after the last listed one. With "b a" listed and a library
  // holding a, b, c, the positions are 1, 0, 2 and the new order is b, a, c.
  auto position = [last](const std::string &name) {
    int k = lv_listedIndex(name.c_str());
    return k < 0 ? last : k;
  };
  // Each round is a full walk that picks out one position, and the final round, k == last, takes
  // the unlisted modules in their old order. The rewind after each round also readies the readers
  // for the body rounds.
  for (int k = 0; k <= last; ++k) {
    walk_directory([&](const std::string &name, uint32_t) {
      if (position(name) == k) copy_directory_entry();
    });
    rewind_library();
  }
  for (int k = 0; k <= last; ++k) {
    walk_directory([&](const std::string &name, uint32_t) {
      if (position(name) == k) copy_module_body();
    });
    rewind_library();
  }
  finish_library();
}

}  // namespace

int lv_listedIndex(const char *entryName) {
  for (size_t k = libvor.listed.size(); k-- > 0;) {
    const char *listed = libvor.listed[k].name.c_str();
    // With -i a listed "src/a.obj" is compared as "a.obj". The entry's own name is not shortened.
    if (libvor.baseNames) listed = osdep_basename(listed);
    if (std::strcmp(listed, entryName) == 0) return static_cast<int>(k);
  }
  return -1;
}

void libvor_main(int argc, char **argv) {
  alert_setComponent("librarian");
  alert_setCleanup(lv_cleanup);
  // An interrupt removes the unfinished new library and ends with status 4.
  osdep_catchSignals(LV_INTERRUPTED, nullptr);
  osdep_mainArgs(&argc, &argv, "libvor");

  // Done ahead of the option loop because open_library needs pcodeInputs to decide how to treat a
  // ".a" library.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-' && lv_endsWith(argv[i], ".vem")) libvor.pcodeInputs = true;

  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) option(argv[i]);
  if (zvdebug_flags) zvdebug_logArgv(argc - 1, argv + 1);
  if (i >= argc) usage();

  const char *keyArg = argv[i++];
  char key = static_cast<char>(std::tolower(static_cast<unsigned char>(keyArg[0])));
  // strchr also finds the terminating NUL, so an empty key argument needs its own test.
  if (!key || !std::strchr("rdxmso", key))
    lv_fail(LV_FORMAT_ERROR,
            "Keys: r(eplace), d(elete), (e)x(tract), m(odules), s(ymbols), (re)o(rder)");
  // Subkeys bring one more argument: "m x.lib" has no filter, while "mdu main x.lib" looks for
  // main among both defined and undefined symbols.
  bool filtered = keyArg[1] != '\0';
  bool defined = false, undefined = false;
  std::string filter;
  if (filtered) {
    for (const char *p = keyArg + 1; *p; ++p) {
      char sub = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
      if (key != 'm' || (sub != 'd' && sub != 'u'))
        lv_fail(LV_FORMAT_ERROR, "Subkeys: d(defined) u(ndefined)");
      (sub == 'd' ? defined : undefined) = true;
    }
    if (i >= argc) usage();
    filter = argv[i++];
  }
  if (i >= argc) usage();
  if (key != 'r') libvor.baseNames = false;
  std::string library = argv[i++];
  for (; i < argc; ++i) libvor.listed.push_back({argv[i]});
  // An empty list means every entry for extract and the listings; delete refuses it.
  if (key == 'd' && libvor.listed.empty()) lv_fail(LV_FORMAT_ERROR, "delete what ?");

  open_library(library, key == 'r');
  switch (key) {
    case 'r':
      replaceModules();
      break;
    case 'd':
      deleteModules();
      break;
    case 'x':
      extractModules();
      break;
    case 'm':
      listModules(filtered, defined, undefined, filter);
      break;
    case 's':
      listSymbols();
      break;
    case 'o':
      reorderModules();
      break;
  }
  // The listing is buffered, so a full disk may show up only at this flush. The flush in lv_end
  // ignores its result.
  if (std::fflush(stdout) != 0) lv_fail(LV_FORMAT_ERROR, "Write error on %s file", "output");
  lv_end(libvor.moduleErrors ? LV_MODULE_ERROR : LV_OK);
}
