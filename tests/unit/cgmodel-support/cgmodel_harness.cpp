// The program model inside a test (cgmodel_harness.h).
#include "cgmodel_harness.h"

#include "cg_options.h"
#include "cg_pass.h"
#include "cg_sdb.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "alert.h"
#include "chip.h"
#include "lists.h"
#include "osdep.h"
#include "registry.h"
#include "vector.h"
#include "zvinstdir.h"

#include "cg_func.h"
#include "cg_funcrec.h"
#include "cg_globals.h"
#include "cg_inputs.h"
#include "cg_node.h"
#include "cg_emit.h"
#include "cg_point.h"
#include "cg_regs.h"
#include "cg_run.h"
#include "cg_select.h"
#include "cg_state.h"
#include "cg_symbol.h"
#include "cg_type.h"
#include "cg_varspace.h"
#include "interrupts.h"
#include "mach.h"
#include "intspec.h"
#include "cmode.h"
#include "cg_storage.h"
#include "kor18.h"
#include "kor18_storage.h"
#include "pcode.h"
#include "pcodescramble.h"
#include "pragma.h"
#include "ptrflags.h"
#include "records.h"

// The program model keeps its records until the process ends, and the tests
// build a fresh model for every test in one process: what the models before
// held is left behind on purpose, so a sanitizer build looks for no leaks.
extern "C" int __lsan_is_turned_off(void) { return 1; }

namespace {

// Built on first call and handed out by reference. The collector, cgtest_messages and
// cgtest_numbers all work on this one list, so a reference a test keeps sees later lines and
// becomes empty after a clear.
std::vector<std::string> &lines() {
  static std::vector<std::string> kept;
  return kept;
}

void keepLine(const char *line) { lines().emplace_back(line); }

// The leading 0 makes the text start with a digit whatever the value: FFh gives "0FFh" and zero
// gives "00h". A full 32-bit value needs 11 bytes with the terminator, well within buf.
std::string hex(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0%Xh", v);
  return buf;
}

// The items of a class range text; with `merge` adjacent ranges become one
// item (classes without a page size).
std::string rangeItems(std::vector<mem_range> ranges, bool merge) {
  std::vector<mem_range> items;
  for (const mem_range &r : ranges) {
    // Bounds are inclusive, so 0-5Fh followed by 60h-FFh becomes 0-FFh. Only a range directly
    // after its neighbour in the input is joined; nothing is sorted here, so the caller's order
    // matters.
    if (merge && !items.empty() && items.back().hi + 1 == r.lo)
      items.back().hi = r.hi;
    else
      items.push_back(r);
  }
  std::string text;
  for (const mem_range &r : items) {
    if (!text.empty()) text += ",";
    text += hex(r.lo) + "-" + hex(r.hi);
  }
  return text;
}

std::vector<mem_range> vectorRanges(const vector *v) {
  std::vector<mem_range> out;
  for (uint32_t i = 0; i < vec_size(v); ++i)
    out.push_back(*static_cast<const mem_range *>(vec_elementAt(v, i)));
  return out;
}

std::string shellQuote(const std::string &s) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command line; its exit status, its output appended to *log.  The
// front half's leaks are its own suites' concern: in a sanitizer build they
// are not looked for here.
int run(const std::string &command, std::string *log) {
  FILE *p = popen(("ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  // The pipe is drained even without a log; otherwise a talkative command could block on a full
  // pipe or be killed by writing to a closed one.
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    if (log != nullptr) log->append(buf, n);
  int status = pclose(p);
  // -1 also stands for a shell that did not exit normally, so callers need only compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// cgtest_reset leaves this alone: the temporary directory lasts for the whole process, and a
// restarted count would reuse the file names of earlier tests.
unsigned fileCounter = 0;

}  // namespace

void cgtest_reset(void) {
  alert_reset();
  alert_setWarningLevel(-9);
  zvinstdir_set(ZV_CGTEST_VERSION_DIR);
  cg_sym = {};
  cg_spaces = {};
  cg_types = {};
  cg_nodes.freeList.clear();
  cg_nodes = {};
  cg_points = {};
  cg_ptrflags = {};
  int_reset();
  cg_pragma = {};
  cg_globals = {};
  cg_strings = {};
  cg_inputs = {};
  cg_funcs = {};
  pcode_reader = PcodeReaderState{};
  cg_run = {};
  kor18 = {};
  kor18_storage = {};
  cg_storage = {};
  standin_log = {};
  standin_target = {};
  cg_label = {};
  cg_emit = {};
  cg_regs = {};
  trackedState = {};
  cg_calls = {};
  cg_pass = {};
  cg_opts = {};
  sdb_reset();
  lines().clear();
  alert_setFunc(keepLine);
  // A test that chose a compatibility mode leaves none behind (the mode
  // module's only way back to none reports an unknown mode).
  if (cmode_get() != 0) {
    // Must follow alert_setFunc: the message this call causes then lands in the list and is
    // dropped by the second clear, so the test starts with no messages.
    cmode_set(nullptr);
    lines().clear();
  }
}

chip_info *cgtest_loadChip(const char *name) {
  reg_set_path(REG_DAT, ZV_CGTEST_VERSION_DIR "/kor");
  return chipinfo_load_chip(nullptr, name);
}

std::vector<std::string> cgtest_memorySpecs(const chip_info *ci) {
  std::vector<std::string> specs;
  std::string rom = hex(0) + "-" + hex(ci->c_romtop);
  for (const char *cls : {"CODE", "CONST", "SMALLCONST", "MEDIUMCONST"})
    specs.push_back(std::string("0:code:0@") + cls + "=" + rom);
  std::vector<mem_range> common{ci->c_common};
  std::vector<mem_range> banks = vectorRanges(ci->c_gprbanks);
  specs.push_back("1:data:8@COMRAM=" + rangeItems(common, true));
  for (const mem_range &r : banks) {
    // Takes the bank number from the address above its low byte. A range starting at 200h is bank
    // 2 with attribute 8000h << 2, written "20000"; banks 4 and up get "0".
    uint32_t n = r.lo >> 8;
    char attr[16];
    snprintf(attr, sizeof attr, "%X", n < 4 ? 0x8000u << n : 0u);
    specs.push_back(std::string("1:data:") + attr + "@BANK" + std::to_string(n) + "=" +
                    rangeItems({r}, false));
  }
  std::vector<mem_range> all = common;
  // The common range goes in front so that a first bank starting right after it can merge with it
  // in BIGRAM and ABS1. RAM leaves the common range out and keeps its banks as separate items.
  all.insert(all.end(), banks.begin(), banks.end());
  specs.push_back("1:data:0@BIGRAM=" + rangeItems(all, true));
  specs.push_back("1:data:0@RAM=" + rangeItems(banks, false));
  specs.push_back("1:data:0@ABS1=" + rangeItems(all, true));
  specs.push_back("1:data:0@SFR=" + rangeItems(vectorRanges(ci->c_sfrbanks), false));
  if (chip_hasEEPROM(ci)) specs.push_back("3:eedata:0@EEDATA=" + rangeItems({ci->c_eeprom}, true));
  return specs;
}

void cgtest_setup(const char *chip, const std::vector<std::string> *specs,
                  const std::function<void()> &options) {
  cgtest_reset();
  chip_info *ci = cgtest_loadChip(chip);
  cg_run.chip = ci;
  // the device's interrupt sources and vector-table base, as the program
  // applies them once the chip is loaded
  isp_reset();
  mach_chipSetup();
  // Runs after the reset, which would wipe any options set earlier, and before the memory specs
  // are parsed and the symbols set up. It can already use cg_run.chip.
  if (options) options();
  std::vector<std::string> own;
  // Only a null pointer selects the device's own specs; an empty vector gives a model without
  // memory spaces. The vector `own` is declared outside this block because specs points to it in
  // the loop below.
  if (specs == nullptr) {
    own = cgtest_memorySpecs(ci);
    specs = &own;
  }
  mem_space *list = nullptr;
  for (const std::string &s : *specs) parse_memory_space_spec(s.c_str(), &list);
  cg_run.memSpaces = list;
  pf_init();
  symInit();
}

CgSymbol *cgtest_global(const char *name, CgType *type) {
  CgSymbol *s = symLookup(name);
  // A function gets CLASS_VAR as well; only the type passed in tells it from a variable.
  s->s_class = CLASS_VAR;
  s->s_storage = ST_GLOBAL;
  s->s_type = type;
  return s;
}

std::vector<CgSymbol *> cgtest_opened(void) {
  std::vector<CgSymbol *> fns;
  vector *all = cg_calls.allFunctions;
  for (uint32_t i = 0; i < vec_size(all); ++i)
    fns.push_back(static_cast<CgSymbol *>(vec_elementAt(all, i)));
  return fns;
}

unsigned cgtest_statements(void) {
  unsigned n = 0;
  // Every opened function must have its record here, since s_funcrec is followed without a check.
  for (CgSymbol *f : cgtest_opened()) n += vec_size(f->s_funcrec->f_stmtNodes);
  return n;
}

std::vector<std::string> &cgtest_messages(void) { return lines(); }

std::vector<int> cgtest_numbers(void) {
  std::vector<int> numbers;
  for (const std::string &l : lines()) {
    // Reads the digits after the first parenthesis: "(712) text" gives 712, and a parenthesis
    // followed by a word gives 0. Each line adds one entry, so the indexes match those of
    // cgtest_messages.
    size_t p = l.find('(');
    numbers.push_back(p == std::string::npos ? 0 : atoi(l.c_str() + p + 1));
  }
  return numbers;
}

void cgtest_clearMessages(void) { lines().clear(); }

void cgtest_readFile(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) {
    // A failed open is reported like a reader message, so a test that expects no messages fails on
    // it.
    lines().push_back("cannot open " + path);
    return;
  }
  PcodeInput in = pcodeFileInput(f);
  levelPush();
  readPcode(&in);
  levelPop();
  fclose(f);
}

void cgtest_readInputs(const std::vector<std::string> &names) {
  std::vector<const char *> list;
  for (const std::string &n : names) list.push_back(n.c_str());
  // readInputs gets no count, so a null pointer ends the list. The other entries point into the
  // strings of names.
  list.push_back(nullptr);
  readInputs(list.data());
}

std::string cgtest_scramble(const std::string &pcode) {
  size_t header = pcode.find('\n');
  // The first line is kept together with its newline. Text without a newline counts as all header
  // and comes back unchanged.
  header = header == std::string::npos ? pcode.size() : header + 1;
  std::string out = pcode.substr(0, header);
  // The counter is carried from byte to byte and starts at 0 for each text, so a module's
  // scrambling does not depend on the modules before it.
  uint8_t counter = 0;
  for (size_t i = header; i < pcode.size(); ++i)
    out += static_cast<char>(pcodeScrambleByte(static_cast<uint8_t>(pcode[i]), &counter));
  return out;
}

namespace {
// Low byte first: 1234h in 2 bytes is written as 34h 12h. Bits above the given width are dropped,
// so sizes and counts must fit their field.
void putLe(std::string &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
}  // namespace

// The image is a 4-byte header, the directory, then the bodies in directory order. An entry has 12
// bytes of numbers, the name with its terminator, and the symbols, each a flag byte, a name and a
// terminator. Module "a.vem" defining "_f" takes 12 + 6 + 4 = 22 bytes.
std::string cgtest_libraryImage(const std::vector<CgTestModule> &modules) {
  std::string directory, bodies;
  for (const CgTestModule &m : modules) {
    std::string symbols;
    uint32_t count = 0;
    for (const std::string &d : m.defines) {
      symbols += '\0' + d + '\0';
      ++count;
    }
    for (const std::string &r : m.references) {
      symbols += '\6' + r + '\0';
      ++count;
    }
    // Only names ending in ".vem" with something before the ending are scrambled; other bodies are
    // stored as given. Scrambling keeps the length, so the size field holds either way.
    bool pcode = m.name.size() > 4 && m.name.compare(m.name.size() - 4, 4, ".vem") == 0;
    std::string body = pcode ? cgtest_scramble(m.body) : m.body;
    putLe(directory, static_cast<uint32_t>(symbols.size()), 2);
    putLe(directory, count, 2);
    putLe(directory, static_cast<uint32_t>(body.size()), 4);
    putLe(directory, 0, 4);
    directory += m.name + '\0' + symbols;
    bodies += body;
  }
  std::string image;
  putLe(image, static_cast<uint32_t>(directory.size()), 2);
  putLe(image, static_cast<uint32_t>(modules.size()), 2);
  return image + directory + bodies;
}

void cgtest_writeLibrary(const std::string &path, const std::vector<CgTestModule> &modules) {
  std::ofstream(path, std::ios::binary) << cgtest_libraryImage(modules);
}

void cgtest_readText(const std::string &text) {
  std::string path = cgtest_tempDir() + "/text" + std::to_string(++fileCounter) + ".vem";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(path, std::ios::binary) << text;
  cgtest_readFile(path);
}

std::string cgtest_tempDir(void) {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/zvXXXXXXX";
    // mkdtemp fills in the pattern in place, hence a writable array. On failure dir stays empty,
    // so no removal is registered for /tmp and the next call tries again.
    if (mkdtemp(pattern) == nullptr) return "/tmp";
    dir = pattern;
    // Only the process that made it removes it: a death test's child ends
    // through exit() as well.
    static pid_t owner = getpid();
    // Registered once, after dir was constructed, so at exit it runs before dir is destroyed. A
    // forked child inherits the parent's pid in owner and skips the removal.
    atexit([] {
      if (getpid() == owner) osdep_removeTree(dir.c_str());
    });
  }
  return dir;
}

std::string cgtest_compile(const std::string &source, const std::string &name,
                           const std::vector<std::string> &vemOptions, std::string *log) {
  std::string dir = cgtest_tempDir();
  std::string c = dir + "/" + name + ".c", pre = dir + "/" + name + ".pre",
              vem = dir + "/" + name + ".vem";
  std::ofstream(c, std::ios::binary) << source;
  std::string bin = ZV_CGTEST_VERSION_DIR "/kor/bin/";
  // Output from both programs collects in the same log, and vem does not run when cprep fails.
  // Reusing a name overwrites the files of the earlier compile.
  if (run(shellQuote(bin + "cprep") + " " + shellQuote(c) + " " + shellQuote(pre), log) != 0)
    return "";
  std::string command = shellQuote(bin + "vem");
  bool cfgdata = false;
  for (const std::string &o : vemOptions) {
    // A prefix test, so any --cfgdata option from the caller suppresses the default added below.
    cfgdata = cfgdata || o.rfind("--cfgdata", 0) == 0;
    command += " " + shellQuote(o);
  }
  if (!cfgdata) command += " --cfgdata=disabled";
  command += " " + shellQuote(pre) + " " + shellQuote(vem);
  if (run(command, log) != 0) return "";
  return vem;
}

std::vector<std::string> cgtest_functionNames(void) {
  std::vector<std::string> names;
  vector *list = pcode_reader.function_list;
  for (uint32_t i = 0; i < vec_size(list); ++i)
    names.emplace_back(static_cast<CgSymbol *>(vec_elementAt(list, i))->s_lexname);
  return names;
}

std::string cgtest_takeOutput(FILE *&out) {
  fflush(out);
  std::string text;
  rewind(out);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
  fclose(out);
  // Closing the old temporary file deletes it, so both the caller's variable and the code writer
  // must move to the new one before anything more is written.
  out = tmpfile();
  cg_emit.out = out;
  return text;
}

std::string cgtest_stdoutOf(const std::function<void()> &run) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buf, &size);
  FILE *saved = stdout;
  // Redirects only C stdio output that goes through the stdout pointer; writes to the file
  // descriptor itself, such as a child process's, are not captured.
  stdout = out;
  run();
  fflush(out);
  stdout = saved;
  // Closing the stream makes buf and size final. The buffer outlives the stream and belongs to
  // this function, so it is copied and then freed.
  fclose(out);
  std::string text(buf, size);
  free(buf);
  return text;
}
