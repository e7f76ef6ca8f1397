// gcctable: the option table of the gcc-style front ends and what each
// record's handler turns its word into.  For the KOR families the words
// become options of the legacy driver (zv8 hands them on unchanged); for
// the ZEP family most reach the outside ZEP driver as typed, a few are
// dropped with a warning and a few are rewritten into its forms.
#include "zv8cc.h"

#include "alert.h"
#include "devlist.h"
#include "selftest.h"
#include "cmdline.h"
#include "msgids.h"
#include "stringcache.h"
#include "vector.h"
#include "zvdebug.h"

#include <cstdlib>
#include <cstring>

// The state shared by the handlers and the code that runs after the option walk. A handler writes
// here when its option cannot simply become an output word on the spot: flags such as compile_only
// and std_given, the verbose count, the library names and directories, and the device word of a
// ZEP build. Within this file little is read back: hPedantic looks at strict_given and hLibraryDir
// at search_dirs.
Zv8ccState zv8cc;

namespace {

// ---------------------------------------------------------------------------
// Helpers

bool zep(unsigned kind) { return kind == KIND_ZEP; }

// Each output word is taken through the string cache first. hZvdebug depends on this, because it
// frees its buffer directly after the call while the word stays in the vector.
void add(vector *out, const char *text) { vec_add(out, cache_string(text)); }

// A text equal to the prefix counts as a match, so "-Map" alone satisfies startsWith(next,
// "-Map"). Callers that step past the prefix have to check the length themselves.
bool startsWith(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

// "-" for the negative forms "-mno...", "-fno..." and "--no...", else "+".
const char *sign(const char *word) {
  // Only the leading letters are tested, not a dash after "no". "-mno-ivt=200" gives "-" and
  // "-mivt=200" gives "+", but a positive option whose name happened to begin with "-mno" or
  // "-fno" would also come out as "-". Keep that in mind when a name is added to kSigned.
  return startsWith(word, "-mno") || startsWith(word, "-fno") || startsWith(word, "--no") ? "-"
                                                                                          : "+";
}

// Callers depend on this not coming back: fromEquals returns its pointer right after the call with
// no further test. The attribute therefore holds only as long as gccopt_finish ends the run.
// hReserve reports the same message without coming through here, because it lets the run continue.
[[noreturn]] void invalidSyntax(const char *word) {
  alert_msg(msg::invalid_syntax_for_option, word);
  gccopt_finish(1);
}

// The text from the "=" of the word on; a missing or empty value is error
// 1195 and ends the run.
const char *fromEquals(const char *word) {
  // The first "=" counts, so a value may itself contain one: "-x=a=b" yields "=a=b". The null test
  // has to come first, since equals[1] is read only when an "=" was found.
  const char *equals = strchr(word, '=');
  if (!equals || equals[1] == '\0') invalidSyntax(word);
  return equals;
}

// The value after the "=" of the word (error 1195 when missing or empty).
const char *valueOf(const char *word) { return fromEquals(word) + 1; }

// The word after the current one; fatal message 2041 when there is none.
const char *nextWord(const char *word, vector *args, uint32_t index) {
  // The comparison adds to the index instead of subtracting from the size, which is unsigned and
  // would wrap for an empty vector. The element is read only if alert_fatal has not ended the run.
  // Taking the word does not advance anything: the handler has to return 1 to report that it used
  // the word, or it would be handled again as an option of its own.
  if (index + 1 >= vec_size(args)) alert_fatal(msg::missing_argument_after, word);
  return static_cast<const char *>(vec_elementAt(args, index + 1));
}

// The next word when there is one, else null.
const char *peekWord(vector *args, uint32_t index) {
  // Nothing here checks what the following word looks like. A caller for which the argument is
  // optional must itself refuse a word that begins with "-", as hMemorySummary and hMap do, or it
  // would swallow the next option.
  return index + 1 < vec_size(args) ? static_cast<const char *>(vec_elementAt(args, index + 1))
                                    : nullptr;
}

// Warning 1428: the option means nothing here and is dropped.
int unsupported(const char *word) {
  // The result 0 means that no following word was used, so a handler can end with "return
  // unsupported(word)". hLanguage ignores the result because it may already have used a second
  // word.
  alert_msg(msg::is_not_supported_this_feature_will, word);
  return 0;
}

// The value of an option that takes it joined ("-Dx", "-lm") or as the next
// word ("-D x"); *consumed tells which.
const char *joinedOrNext(const char *word, vector *args, uint32_t index, int *consumed) {
  // The split point is the length of the name in the current record, not a search in the word, so
  // the word must start with that name. With the record "-D", the word "-DX=1" gives "X=1" and
  // *consumed 0; the words "-D" and "X=1" give the same value and *consumed 1. In the second case
  // the next word is taken even if it begins with "-".
  size_t name = strlen(gccopt.current->name);
  if (strlen(word) > name) {
    *consumed = 0;
    // The result points into the word itself, just past the option name, so it is valid only as
    // long as the word is.
    return word + name;
  }
  *consumed = 1;
  return nextWord(word, args, index);
}

// What a ZEP build does with an option that has a KOR translation.
enum class Zep {
  Unchanged,    // the word as typed
  Unsupported,  // warning 1428, dropped
};

// Despite the type name this is not limited to ZEP builds: hComments calls it for both kinds, with
// Unsupported standing for a KOR build.
int zepAction(Zep action, const char *word, vector *out) {
  if (action == Zep::Unsupported) return unsupported(word);
  add(out, word);
  return 0;
}

// The word as typed (what the ZEP driver gets of most options).
int passOn(const char *word, vector *out) {
  add(out, word);
  return 0;
}

// An option and the word it consumed, both as typed.
int passPair(const char *word, const char *next, vector *out) {
  // The two stay separate words, in contrast to hJoinedOrNext, which glues them together. The
  // result 1 reports the second word as used.
  add(out, word);
  add(out, next);
  return 1;
}

// ---------------------------------------------------------------------------
// Table-driven translations

// Options with fixed KOR words.
struct FixedTranslation {
  // A row is found by the name in the option record, not by the word the user typed. Two records
  // with the same name, such as "-nostdlib" on its own and as a linker sub-option, therefore share
  // one row.
  const char *name;
  // Slots left out of a row are null by aggregate initialisation, and hFixed skips them. An option
  // that needs three words needs a larger array here.
  const char *kor[2];  // the words of a KOR build (none, one or two)
  Zep zep;
};
// The order of rows has no effect, since rowOf compares whole names, but a name must appear once:
// the first match wins. Opposite spellings may share a result, as "-funsigned-char" and
// "-fno-signed-char" both give "--char=unsigned".
const FixedTranslation kFixed[] = {
    {"-E", {"--pre"}, Zep::Unchanged},
    {"-H", {"-Z-H"}, Zep::Unchanged},
    {"-dM", {"--info=defvals"}, Zep::Unchanged},
    {"-xassembler-with-cprep", {"-P"}, Zep::Unchanged},
    {"-###", {"--noexec"}, Zep::Unchanged},
    {"-M", {"--dep=+gcc,+stop"}, Zep::Unchanged},
    {"-MD", {"--dep=+gcc,+sys,-stop"}, Zep::Unchanged},
    {"-MM", {"--dep=+gcc,+stop,-sys"}, Zep::Unchanged},
    {"-MMD", {"--dep=+gcc,-sys,-stop"}, Zep::Unchanged},
    {"-mmaxichip", {"--maxikor"}, Zep::Unsupported},
    {"-mmaxikor", {"--maxikor"}, Zep::Unsupported},
    {"-mc90lib", {"--runtime=+c90lib"}, Zep::Unsupported},
    {"-nostdlib", {"--runtime=-clib", "--runtime=+no_startup"}, Zep::Unchanged},
    {"-nostdinc", {"--runtime=-cinc"}, Zep::Unchanged},
    {"-nodefaultlibs", {"--runtime=-clib"}, Zep::Unchanged},
    {"-nostartfiles", {"--runtime=+no_startup"}, Zep::Unchanged},
    {"-save-temps", {"--nodel"}, Zep::Unchanged},
    {"-O0", {}, Zep::Unchanged},  // the "--opt=none" given first stays in force
    {"-O1", {"--opt=+1"}, Zep::Unchanged},
    {"-O2", {"--opt=+2"}, Zep::Unchanged},
    {"-O3", {"--opt=+3"}, Zep::Unchanged},
    {"-Os", {"--opt=+s"}, Zep::Unchanged},
    {"-Og", {"--opt=+debug"}, Zep::Unchanged},
    {"-flocal", {"--opt=+local"}, Zep::Unchanged},
    {"-fasmfile", {"--opt=+asmfile"}, Zep::Unchanged},
    {"-mshroud", {"--shroud"}, Zep::Unsupported},
    {"-gdwarf-3", {"--output=+elf:multilocs"}, Zep::Unchanged},
    {"-gcoff", {"--output=+vcoff"}, Zep::Unchanged},
    {"-ginhx32", {"--output=+inhx32"}, Zep::Unsupported},
    {"-ginhx032", {"--output=+inhx032"}, Zep::Unsupported},
    {"-funsigned-char", {"--char=unsigned"}, Zep::Unchanged},
    {"-fno-signed-char", {"--char=unsigned"}, Zep::Unchanged},
    {"-fsigned-char", {"--char=signed"}, Zep::Unchanged},
    {"-fno-unsigned-char", {"--char=signed"}, Zep::Unchanged},
    {"-fshort-double", {"--double=24"}, Zep::Unsupported},
    {"-fno-short-double", {"--double=32"}, Zep::Unsupported},
    {"-fshort-float", {"--float=24"}, Zep::Unsupported},
    {"-fno-short-float", {"--float=32"}, Zep::Unsupported},
};

// Options whose sign ("+", or "-" for the negative forms) is filled into a
// driver --runtime= word; `value` adds ":<v>" for a word with "=v".
struct SignTranslation {
  // The positive and the negative form each have a row, and both rows of a pair carry the same
  // format. The difference between them comes from sign(), which looks at the typed word, so a row
  // holds no sign of its own.
  const char *name;
  // The text is used directly as a printf format with a single string argument, so it must contain
  // exactly one "%s" and no other conversion.
  const char *format;  // with "%s" for the sign
  // The value stays optional even when this is true: without an "=" the plain signed word is
  // passed.
  bool value;
  Zep zep;
};
const SignTranslation kSigned[] = {
    {"-finstrument-functions", "--runtime=%sflp", false, Zep::Unchanged},
    {"-fno-instrument-functions", "--runtime=%sflp", false, Zep::Unchanged},
    {"-mplib", "--runtime=%splib", false, Zep::Unsupported},
    {"-mno-plib", "--runtime=%splib", false, Zep::Unsupported},
    {"-mivt", "--runtime=%sivt", true, Zep::Unchanged},
    {"-mno-ivt", "--runtime=%sivt", true, Zep::Unchanged},
    {"-muse-ivt", "--runtime=%sivt", true, Zep::Unchanged},
    {"-mno-use-ivt", "--runtime=%sivt", true, Zep::Unchanged},
    {"-mdownload-hex", "--runtime=%sdownload", false, Zep::Unchanged},
    {"-mno-download-hex", "--runtime=%sdownload", false, Zep::Unchanged},
    {"-mdownload", "--runtime=%sdownload", false, Zep::Unchanged},
    {"-mno-download", "--runtime=%sdownload", false, Zep::Unchanged},
    {"-mstackcall", "--runtime=%sstackcall", false, Zep::Unchanged},
    {"-mno-stackcall", "--runtime=%sstackcall", false, Zep::Unchanged},
    {"-mresetbits", "--runtime=%sresetbits", false, Zep::Unsupported},
    {"-mno-resetbits", "--runtime=%sresetbits", false, Zep::Unsupported},
    {"-msave-resetbits", "--runtime=%sresetbits", false, Zep::Unsupported},
    {"-mno-save-resetbits", "--runtime=%sresetbits", false, Zep::Unsupported},
    {"-mconfig", "--runtime=%sconfig", false, Zep::Unchanged},
    {"-mno-config", "--runtime=%sconfig", false, Zep::Unchanged},
    {"-mdefault-config-bits", "--runtime=%sconfig", false, Zep::Unchanged},
    {"-mno-default-config-bits", "--runtime=%sconfig", false, Zep::Unchanged},
    {"-mosccal", "--runtime=%sosccal", false, Zep::Unchanged},
    {"-mno-osccal", "--runtime=%sosccal", false, Zep::Unchanged},
    {"-moscval", "--runtime=%soscval", true, Zep::Unchanged},
    {"-mno-oscval", "--runtime=%soscval", true, Zep::Unchanged},
    {"-mkeep-startup", "--runtime=%skeep", false, Zep::Unsupported},
    {"-mno-keep-startup", "--runtime=%skeep", false, Zep::Unsupported},
    {"-mclink", "--runtime=%sclink", false, Zep::Unsupported},
    {"-mno-clink", "--runtime=%sclink", false, Zep::Unsupported},
    {"-mcmacros", "--runtime=%scmacros", false, Zep::Unsupported},
    {"-mno-cmacros", "--runtime=%scmacros", false, Zep::Unsupported},
};

// Options "-x=v" that become a driver option with the text from the "=" on.
struct ValueTranslation {
  const char *name;
  // The format has no "=" of its own, because fromEquals delivers the text with the "=" in front.
  // Writing "--stack=%s" here would double it.
  const char *format;  // with "%s" for "=v"
  Zep zep;
  // A pointer to a member lets a row name the flag to set, so that hValue needs no case per
  // option. The flag is set in KOR and ZEP builds alike.
  bool Zv8ccState::*mark;  // noted for the defaults, or null
};
// Two rows are not the whole story, because hValue treats their names specially: "-merrata" never
// reaches its Zep action, and "-misa" depends on which KOR family is built. Renaming either row
// means changing hValue too.
const ValueTranslation kValued[] = {
    {"-maddrqual", "--addrqual%s", Zep::Unsupported, nullptr},
    {"-memi", "--emi%s", Zep::Unsupported, nullptr},
    {"-mundefints", "--undefints%s", Zep::Unsupported, nullptr},
    {"-mstack", "--stack%s", Zep::Unsupported, nullptr},
    {"-msummary", "--summary%s", Zep::Unsupported, nullptr},
    {"-mchecksum", "--checksum%s", Zep::Unsupported, nullptr},
    {"-fcp", "--cp%s", Zep::Unsupported, nullptr},
    {"-mdebugger", "--debugger%s", Zep::Unsupported, nullptr},
    {"-mserial", "--serial%s", Zep::Unsupported, nullptr},
    {"-mrom", "--rom%s", Zep::Unsupported, nullptr},
    {"-mram", "--ram%s", Zep::Unsupported, nullptr},
    {"-merrata", "--errata%s", Zep::Unchanged, nullptr},  // ZEP: "-mskip-bug", below
    {"-mwarn", "--warn%s", Zep::Unsupported, &Zv8ccState::mwarn_given},
    {"-mcallgraph", "--callgraph%s", Zep::Unsupported, &Zv8ccState::mcallgraph_given},
    {"-misa", "--isa%s", Zep::Unsupported, nullptr},  // KOR18 only, below
    {"-mcodeoffset", "--codeoffset%s", Zep::Unchanged, nullptr},
    {"-mcodecov", "--codecov%s", Zep::Unchanged, nullptr},
    {"-fmax-errors", "--errors%s", Zep::Unchanged, nullptr},
    {"-mdfp", "--dfp%s", Zep::Unchanged, &Zv8ccState::zep_mdfp_given},
};

// The row type and the table size are deduced from the array, so one function serves the three
// tables. A new record that uses hFixed, hSign or hValue needs a row in the matching table as
// well; a forgotten one is not noticed at start-up but stops the program when the option is first
// used.
template <typename Row, size_t N>
const Row &rowOf(const Row (&rows)[N]) {
  const char *name = gccopt.current->name;
  for (const Row &r : rows)
    if (!strcmp(r.name, name)) return r;
  // Every record that names one of these handlers has a row: a record
  // without one is a fault of the table itself.
  abort();
}

// A ZEP build leaves before the KOR words are looked at, so those words can never reach the ZEP
// driver. In a KOR build the number of words varies: "-nostdlib" adds two, "-O1" one and "-O0"
// none.
int hFixed(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  const FixedTranslation &r = rowOf(kFixed);
  if (zep(kind)) return zepAction(r.zep, word, out);
  // The null test is what makes short rows work; without it an empty slot would be handed to the
  // string cache as a null pointer.
  for (const char *w : r.kor)
    if (w) add(out, w);
  return 0;
}

// Turns one typed word into one driver word by filling the sign and, where the row allows it, the
// value. The value is checked only in a KOR build, since a ZEP build passes or drops the word
// before that point.
int hSign(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  const SignTranslation &r = rowOf(kSigned);
  if (zep(kind)) return zepAction(r.zep, word, out);
  const char *text = cache_printf(r.format, sign(word));
  // The search for "=" comes before valueOf because valueOf ends the run when there is none, and
  // here the value may be absent. For "-mno-ivt=200" the first step gives "--runtime=-ivt" and
  // this one "--runtime=-ivt:200". A word that stops at the "=", such as "-mivt=", is still an
  // error.
  if (r.value && strchr(word, '=')) text = cache_printf("%s:%s", text, valueOf(word));
  add(out, text);
  return 0;
}

// Unlike hSign, this handler requires a value, but only in a KOR build; for ZEP the word goes on
// or is dropped without a look at its "=".
int hValue(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  const ValueTranslation &r = rowOf(kValued);
  // The mark is set before the build is examined, so it records that the option was typed even
  // when a ZEP build then drops it with a warning.
  if (r.mark) zv8cc.*r.mark = true;
  if (zep(kind)) {
    // The ZEP form has no value: whatever followed "-merrata" is left out, and "-mskip-bug" alone
    // is passed. The Zep column cannot express a different word, which is why this is tested by
    // name.
    if (!strcmp(r.name, "-merrata")) {
      add(out, "-mskip-bug");
      return 0;
    }
    return zepAction(r.zep, word, out);
  }
  // The rows have no column for single KOR families, so the limit is tested here. It comes before
  // fromEquals on purpose of order: on another KOR family "-misa" without a value gives the
  // warning and the run continues, while on KOR18 it is a syntax error that ends it.
  if (!strcmp(r.name, "-misa") && kind != KIND_KOR18) return unsupported(word);
  // The "=" travels with the value: "-fmax-errors=20" with the format "--errors%s" becomes
  // "--errors=20".
  add(out, cache_printf(r.format, fromEquals(word)));
  return 0;
}

// ---------------------------------------------------------------------------
// Handlers of single options

int hZvdebug(unsigned kind, const char *, vector *out, vector *, uint32_t) {
  // The typed word is not used in either build. The ZEP driver gets nothing, and the KOR driver
  // gets an option worked out for it by zvdebug_childOption.
  if (zep(kind)) return 0;
  // A null result means there is nothing to tell the driver. Otherwise the text belongs to this
  // function and must be released with free, but only after add has put it through the cache.
  if (char *option = zvdebug_childOption(DBC_ZV8, "driver")) {
    add(out, option);
    free(option);
  }
  return 0;
}

// Passed on to the driver, dropped for the ZEP driver.
int hKorOnly(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (!zep(kind)) add(out, word);
  return 0;
}

// A KOR build adds no word and only notes the wish, so the flag has to be acted on after the walk.
// The same handler serves the kor-as record of "-c", which thus sets the same flag.
int hCompile(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (zep(kind))
    add(out, word);
  else
    zv8cc.compile_only = true;
  return 0;
}

int hComments(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  // Here the usual roles are swapped: the ZEP driver gets the option as typed, and a KOR build is
  // the one that warns and drops it.
  return zepAction(zep(kind) ? Zep::Unchanged : Zep::Unsupported, word, out);
}

int hVerbose(unsigned, const char *word, vector *out, vector *, uint32_t) {
  // This is a count, not a flag, so "-v -v" leaves 2 here, and the word is also passed on each
  // time.
  ++zv8cc.verbose;
  add(out, word);
  return 0;
}

// -o <file> or -o<file>.  The driver names its outputs after the base name
// and puts them in the directory of the path.
int hOutput(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  int consumed = 0;
  const char *value = joinedOrNext(word, args, index, &consumed);
  if (zep(kind)) {
    // Both spellings reach the ZEP driver in the joined form: "-o app.elf" becomes "-oapp.elf",
    // and a word that was joined already is left alone.
    add(out, consumed ? cache_printf("-o%s", value) : word);
    return consumed;
  }
  // The last slash divides the path, so "-o build/x/app.elf" gives "-oapp.elf", "--objdir=build/x"
  // and "--outdir=build/x". Intermediate files therefore follow the output file into its
  // directory. Without a slash no directory words are added.
  if (const char *slash = strrchr(value, '/')) {
    // For a file directly under the root, such as "/app.elf", the part before the slash has length
    // 0. The directory is then given as "/", because an empty one would lose the place the user
    // asked for.
    const char *dir =
        slash == value ? "/" : cache_stringN(value, static_cast<size_t>(slash - value));
    add(out, cache_printf("-o%s", slash + 1));
    add(out, cache_printf("--objdir=%s", dir));
    add(out, cache_printf("--outdir=%s", dir));
  } else {
    add(out, cache_printf("-o%s", value));
  }
  return consumed;
}

// -D, -U, -I: joined as typed; alone with the next word joined to it.
int hJoinedOrNext(unsigned, const char *word, vector *out, vector *args, uint32_t index) {
  int consumed = 0;
  const char *value = joinedOrNext(word, args, index, &consumed);
  // When a second word was used, the typed word was the bare option name, so name and value
  // together rebuild the joined form: "-D" and "X=1" become "-DX=1". The result is the same for
  // KOR and ZEP builds.
  add(out, consumed ? cache_printf("%s%s", gccopt.current->name, value) : word);
  return consumed;
}

// -l and -L of a ZEP build: joined as typed, alone joined to the next word.
// In a KOR build the names and directories go to the library search at the
// end of the walk.
int hLibrary(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  // Delegating works because hJoinedOrNext takes the option name from gccopt.current, which is
  // still the record of "-l" at this point.
  if (zep(kind)) return hJoinedOrNext(kind, word, out, args, index);
  int consumed = 0;
  // Only the name is stored, without "-l", and in command-line order. No word is added to the
  // output here.
  zv8cc.libraries.push_back(joinedOrNext(word, args, index, &consumed));
  return consumed;
}

int hLibraryDir(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  if (zep(kind)) return hJoinedOrNext(kind, word, out, args, index);
  int consumed = 0;
  const char *dir = joinedOrNext(word, args, index, &consumed);
  // The first "-L" puts a default-constructed entry at the front, and the user's directories
  // follow from index 1 in the order given. The test for an empty list keeps that entry to one.
  // When no "-L" is given the list stays empty, so code that reads it must be ready for both
  // states.
  if (zv8cc.search_dirs.empty()) zv8cc.search_dirs.emplace_back();
  zv8cc.search_dirs.emplace_back(dir);
  return consumed;
}

// -Wl,<list> and -Wa,<list>: called for every part of the list that is no
// sub-option of the tool, and with the whole word when the list gave
// nothing.  A KOR build passes such a part to the linker (-L) or the
// assembler (-A); the ZEP driver gets a list without sub-options as typed.
int hToolList(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  // The two kinds of call are divided between the builds. With the whole word only a ZEP build
  // adds something, and with a single part only a KOR build does, so neither passes the same text
  // twice.
  if (gccopt.whole_word) {
    if (zep(kind)) add(out, word);
  } else if (!zep(kind)) {
    // One handler serves both records, and the record name tells the tools apart. Note that "-L"
    // in the driver's words introduces a linker option, not a library directory: "-Wl,-foo"
    // becomes "-L-foo" and "-Wa,-foo" becomes "-A-foo".
    bool linker = !strcmp(gccopt.current->name, "-Wl");
    add(out, cache_printf(linker ? "-L%s" : "-A%s", word));
  }
  return 0;
}

// --memorysummary[=<file>] or --memorysummary <file>, also as a linker
// sub-option.
int hMemorySummary(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  const char *file = nullptr;
  int consumed = 0;
  // A value after "=" takes precedence, and then the next word is not looked at. The value may be
  // empty; the tests of *file further down treat that like no file at all.
  if (const char *equals = strchr(word, '=')) {
    file = equals + 1;
  } else if (const char *next = peekWord(args, index); next && next[0] != '-') {
    // Any following word that does not begin with "-" is taken as the file. After a bare
    // "--memorysummary", an input file placed directly behind it would be used as the summary name
    // and not as input, so the "=" form is the clear one.
    file = next;
    consumed = 1;
  }
  if (zep(kind)) {
    // All spellings are brought into one linker list, and a file name is always filled in:
    // "--memorysummary" alone becomes "-Wl,--memorysummary,memoryfile.xml".
    add(out, cache_printf("-Wl,--memorysummary,%s", file && *file ? file : "memoryfile.xml"));
    return consumed;
  }
  // In a KOR build the XML summary is switched on in any case. The file is a separate word and is
  // left out when none was named, so no default name is chosen here.
  add(out, "--summary=+xml");
  if (file && *file) add(out, cache_printf("--summarydir=%s", file));
  return consumed;
}

// --data-init and --no-data-init (linker sub-options).
int hDataInit(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (zep(kind)) {
    // As a sub-option the word arrives without the "-Wl," it was typed behind, so the prefix is
    // put back for the ZEP driver.
    add(out, cache_printf("-Wl,%s", word));
    return 0;
  }
  // One option controls two driver settings, and both always get the same sign: "--no-data-init"
  // becomes "--runtime=-clear" and "--runtime=-init".
  add(out, cache_printf("--runtime=%sclear", sign(word)));
  add(out, cache_printf("--runtime=%sinit", sign(word)));
  return 0;
}

// -Map=<file> or -Map <file> (linker sub-option).
int hMap(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  if (const char *equals = strchr(word, '=')) {
    // "-Map=app.map" becomes "-Mapp.map" for KOR and "-Wl,-Map=app.map" for ZEP. The "=" is
    // dropped in the first form, so an empty value leaves a plain "-M".
    add(out, cache_printf(zep(kind) ? "-Wl,-Map=%s" : "-M%s", equals + 1));
    return 0;
  }
  if (zep(kind)) {
    // The ZEP form needs a file name, so a missing one is fatal here, while a KOR build falls back
    // to a bare "-M".
    add(out, cache_printf("-Wl,-Map=%s", nextWord(word, args, index)));
    return 1;
  }
  const char *next = peekWord(args, index);
  // A word that begins with "-" is the next option, not a file. Returning 0 leaves it in place so
  // that it is handled in its own turn.
  if (!next || next[0] == '-') {
    add(out, "-M");
    return 0;
  }
  add(out, cache_printf("-M%s", next));
  return 1;
}

int hXlinker(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  // The argument is fetched before the build is examined, so a missing word is fatal for KOR and
  // ZEP alike. hXassembler, hDepFile and hXpreprocessor keep the same order.
  const char *next = nextWord(word, args, index);
  if (zep(kind)) return passPair(word, next, out);
  if (startsWith(next, "-Map")) {
    // "-Map=" is 5 characters long. The length test keeps next + 5 inside the string, since for
    // "-Map" alone it would point past the terminator. "-Map=app.map" gives "-Mapp.map"; "-Map"
    // and "-Map=" both give "-M".
    add(out, cache_printf("-M%s", strlen(next) > 5 ? next + 5 : ""));
  } else if (startsWith(next, "--memorysummary")) {
    add(out, "--summary=+xml");
    // "--memorysummary=" is 16 characters long, so only a longer word carries a file:
    // "--memorysummary=sum.xml" adds "--summarydir=sum.xml". The shorter forms only switch the XML
    // summary on.
    if (strlen(next) > 16) add(out, cache_printf("--summarydir=%s", next + 16));
  } else {
    add(out, cache_printf("-L%s", next));
  }
  return 1;
}

// -a (assembler sub-option): the assembler listing.
int hAsmListing(unsigned kind, const char *, vector *out, vector *, uint32_t) {
  if (!zep(kind)) add(out, "--asmlist");
  return 0;
}

int hXassembler(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  const char *next = nextWord(word, args, index);
  if (zep(kind)) return passPair(word, next, out);
  // Every argument that begins with "-a" asks for the listing, so letters added to it, as in
  // "-als", are not passed on. Anything else gets the prefix "-A" and goes to the assembler.
  add(out, startsWith(next, "-a") ? "--asmlist" : cache_printf("-A%s", next));
  return 1;
}

// -Xparser, -Xvem, -Xclang <option>.
int hXparser(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  if (zep(kind)) return unsupported(word);
  // The prefix goes directly in front of the argument, so "-Xclang -foo" becomes "-R-foo". The
  // three spellings of the option give the same word.
  add(out, cache_printf("-R%s", nextWord(word, args, index)));
  return 1;
}

// -Xzv8 <option>: the option reaches zv8 as typed; a message format given
// so replaces the one the front end would add.
int hXzv8(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  if (zep(kind)) return unsupported(word);
  const char *next = nextWord(word, args, index);
  note_format_option(next);
  add(out, next);
  return 1;
}

// -x <language>, or joined (-xc).
int hLanguage(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  int consumed = 0;
  const char *language = joinedOrNext(word, args, index, &consumed);
  if (zep(kind)) {
    // The word and its language stay separate if they were typed so; unlike "-o" they are not
    // joined for the ZEP driver.
    add(out, word);
    if (consumed) add(out, language);
    return consumed;
  }
  // "assembler" and "c" need no driver word and pass silently. Any other name gets a warning that
  // names the option and not the language. In each case consumed is still returned, so that a
  // separate language word is not mistaken for an input file.
  if (!strcmp(language, "assembler-with-cprep"))
    add(out, "-P");
  else if (strcmp(language, "assembler") != 0 && strcmp(language, "c") != 0)
    unsupported(gccopt.current->name);
  return consumed;
}

// -Wp,<list>: every part for the preprocessor.
int hPreprocessorList(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (zep(kind)) return passOn(word, out);
  // "-Wp," is 4 characters long. For "-Wp" alone, word + 4 would lie beyond the terminator, hence
  // the length test and the empty list.
  const char *list = strlen(word) > 3 ? word + 4 : "";
  vector *parts = cache_split(list, ",");
  // "-Wp,-DA,-DB" becomes "-Z-DA" and "-Z-DB". The splitting is done here because the record of
  // "-Wp" is not a list record like those of "-Wl" and "-Wa", and no part is looked up as a
  // sub-option.
  for (uint32_t i = 0; i < vec_size(parts); ++i)
    add(out, cache_printf("-Z%s", static_cast<const char *>(vec_elementAt(parts, i))));
  // The vector is owned by this function and is released only after each part has been printed
  // into a word of its own.
  vec_destroy(parts);
  return 0;
}

int hXpreprocessor(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  const char *next = nextWord(word, args, index);
  if (zep(kind)) return passPair(word, next, out);
  add(out, cache_printf("-Z%s", next));
  return 1;
}

int hHelp(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (zep(kind)) return passOn(word, out);
  // There is no return after this call, so print_usage must end the run. If it came back, control
  // would run off the end of a function that returns a value, which is undefined behaviour. The
  // same rule binds print_target_help, print_supported_devices and gccopt_finish in the handlers
  // below.
  print_usage(cmdline_progname(), help_selection(word));
}

int hTargetHelp(unsigned, const char *, vector *, vector *, uint32_t) { print_target_help(); }

int hPrintDevices(unsigned, const char *, vector *, vector *, uint32_t) {
  print_supported_devices();
}

// --selfinit[=<dir>] and --selftest[=<list>] act with or without a device;
// the run ends with their status.
const char *afterEquals(const char *word) {
  // A missing value is allowed here, in contrast to fromEquals. The result is null without an "=",
  // but a pointer to an empty text when the word ends in one, so selfinit and selftest can receive
  // either.
  const char *equals = strchr(word, '=');
  return equals ? equals + 1 : nullptr;
}

int hSelfinit(unsigned, const char *word, vector *, vector *, uint32_t) {
  gccopt_finish(selfinit(afterEquals(word)));
}

int hSelftest(unsigned, const char *word, vector *, vector *, uint32_t) {
  gccopt_finish(selftest(afterEquals(word)));
}

// For ZEP no word is added; the request is only noted and has to be answered after the walk. A KOR
// build leaves the answer to the driver.
int hPrintBuiltins(unsigned kind, const char *, vector *out, vector *, uint32_t) {
  if (zep(kind))
    zv8cc.zep_print_builtins = true;
  else
    add(out, "--info=builtins");
  return 0;
}

int hVersion(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  add(out, zep(kind) ? word : "--ver");
  return 0;
}

// -mcpu=<device>: the driver's chip name is lower case without "kor".
int hCpu(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  // Lower case comes first, so the test for "kor" below also catches "KOR". With "-mcpu=KORX1" the
  // device is "korx1" and the driver gets "--chip=x1". A name without the prefix is passed whole.
  const char *device = cache_lower(valueOf(word));
  if (zep(kind)) {
    // Only "-mmcu=" goes into the output. The "-mdevice=" form is set aside in the state and not
    // added here; a later "-mcpu" overwrites it, while each "-mmcu=" word stays in the output. The
    // "kor" prefix is kept for ZEP.
    add(out, cache_printf("-mmcu=%s", device));
    zv8cc.zep_device_word = cache_printf("-mdevice=%s", device);
    return 0;
  }
  if (startsWith(device, "kor")) device += 3;
  add(out, cache_printf("--chip=%s", device));
  return 0;
}

int hDepFile(unsigned kind, const char *word, vector *out, vector *args, uint32_t index) {
  const char *next = nextWord(word, args, index);
  if (zep(kind)) return passPair(word, next, out);
  // "-MF app.d" gives "--dep=+gcc" and "--depfile=app.d". The first word names neither "stop" nor
  // "sys", since those are chosen by the "-M" family of options.
  add(out, "--dep=+gcc");
  add(out, cache_printf("--depfile=%s", next));
  return 1;
}

// The language extension sets: "zv8" is the system's own (nothing to
// pass), "iar" is not offered, "ucx" is passed on; other names are passed
// on after a warning (zv8 rejects the names it does not know).
void extension(unsigned kind, const char *word, const char *value, vector *out) {
  // The value alone decides; the word serves only for the message and as the ZEP form. Names are
  // compared exactly, so another letter case counts as an unknown name.
  if (!strcmp(value, "zv8")) return;
  if (!strcmp(value, "iar")) {
    alert_msg(msg::c_language_extension_is_not_supported, value);
    return;
  }
  if (strcmp(value, "ucx") != 0) alert_msg(msg::unrecognized_option, word);
  // For "-mext=ucx" the ZEP driver gets the word unchanged and the KOR driver "--ext=ucx". Unknown
  // names arrive here too, after their warning.
  add(out, zep(kind) ? word : cache_printf("--ext=%s", value));
}

int hExt(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  extension(kind, word, valueOf(word), out);
  return 0;
}

int hUcx(unsigned kind, const char *, vector *out, vector *, uint32_t) {
  alert_msg(msg::use_of_the_mucx_option_is);
  // The typed "-mucx" is replaced by its longer spelling, so the ZEP driver gets "-mext=ucx" and a
  // KOR build "--ext=ucx", exactly as if "-mext=ucx" had been given.
  extension(kind, "-mext=ucx", "ucx", out);
  return 0;
}

int hNoWarnings(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  // The flag is set for both builds, in addition to the word, so later code can tell that warnings
  // were switched off without searching the output.
  zv8cc.no_warnings = true;
  add(out, zep(kind) ? word : "--msgdisable=0");
  return 0;
}

int hAnsi(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  // Set before the ZEP exit, so both builds know that a standard was chosen. The c90 flag further
  // down belongs to KOR builds only.
  zv8cc.std_given = true;
  if (zep(kind)) return passOn(word, out);
  zv8cc.c90 = true;
  add(out, "--std=c90");
  return 0;
}

int hStd(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  zv8cc.std_given = true;
  if (zep(kind)) return passOn(word, out);
  // The accepted names fall into two groups, and the flag picks the driver word. "iso9899:199409",
  // the amended C90, counts as C90. Being static, the table is built once and not on each call.
  static const struct {
    const char *name;
    bool c90;
  } standards[] = {
      {"c99", false}, {"c9x", false}, {"iso9899:1999", false}, {"iso9899:199x", false},
      {"c90", true},  {"c89", true},  {"iso9899:1990", true},  {"iso9899:199409", true},
  };
  // The value is examined only after the ZEP exit, so a ZEP build passes even "-std" without a
  // value, while a KOR build ends with a syntax error.
  const char *value = valueOf(word);
  for (const auto &standard : standards)
    if (!strcmp(value, standard.name)) {
      if (standard.c90) zv8cc.c90 = true;
      add(out, standard.c90 ? "--std=c90" : "--std=c99");
      return 0;
    }
  // An unknown name does not stop the run: "-std=c11" gives the message and then "--std=c99".
  alert_msg(msg::the_language_standard_is_not_supported, value);
  add(out, "--std=c99");
  return 0;
}

int hPedantic(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (zep(kind)) {
    add(out, word);
  } else if (!zv8cc.strict_given) {
    // The flag keeps "--strict" to a single occurrence however often the option is repeated, and
    // also suppresses it if the flag was set before. A ZEP build passes every occurrence.
    zv8cc.strict_given = true;
    add(out, "--strict");
  }
  return 0;
}

// -mreserve=<ram|rom>@<low>:<high>: a range taken out of that memory.  A
// malformed range is error 1195; the run goes on with the other options.
int hReserve(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (zep(kind)) return unsupported(word);
  const char *value = valueOf(word);
  const char *at = strchr(value, '@');
  // The colon is searched for only behind the "@", so one in front of it does not count. Without
  // an "@" the result is null, which lets the single test of colon below cover both missing
  // separators.
  const char *colon = at ? strchr(at + 1, ':') : nullptr;
  std::string memory = at ? std::string(value, static_cast<size_t>(at - value)) : value;
  // Passing this test proves that "@" was found as well, since colon is null without it. The lines
  // below depend on that when they use at without testing it.
  if (!colon || (memory != "ram" && memory != "rom")) {
    alert_msg(msg::invalid_syntax_for_option, word);
    return 0;
  }
  // The length leaves out both separators. For "ram@0x20:0x2f" it is 4, giving "0x20".
  std::string low(at + 1, static_cast<size_t>(colon - at - 1));
  // "-mreserve=ram@0x20:0x2f" becomes "--ram=-0x20-0x2f": the memory name is also the name of the
  // driver option, and the "-" before the range takes it away. The bounds are copied as text and
  // not read as numbers.
  add(out, cache_printf("--%s=-%s-%s", memory.c_str(), low.c_str(), colon + 1));
  return 0;
}

int hDevice(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (zep(kind)) {
    // Records that the user typed "-mdevice" directly, as distinct from the word hCpu derives in
    // zep_device_word. A KOR build ignores the option without a warning.
    zv8cc.zep_mdevice_given = true;
    add(out, word);
  }
  return 0;
}

// -mconst-data-in-progmem is what a KOR build does anyway; its negative
// form is not offered there.
int hConstData(unsigned kind, const char *word, vector *out, vector *, uint32_t) {
  if (zep(kind)) {
    // Set for the positive and the negative form alike: it says that the user made a choice, not
    // which one. The word itself carries the choice.
    zv8cc.zep_const_data_given = true;
    add(out, word);
    return 0;
  }
  if (startsWith(word, "-mno-")) return unsupported(word);
  return 0;
}

// ---------------------------------------------------------------------------
// The table, in order.

const GccOption kOptionTable[] = {
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_HIDDEN, "--zvdebug", nullptr,
     "turns on zv debug features", hZvdebug},
    {GO_ZV8CC | GO_JOINED | GO_HIDDEN, "--selfinit", nullptr,
     "generate hashes for compiler installation", hSelfinit},
    {GO_ZV8CC | GO_JOINED | GO_HIDDEN, "--selftest", nullptr,
     "perform basic installation/integrity tests", hSelftest},
    {GO_ZV8CC | GO_JOINED | GO_HIDDEN, "--pragmaconfig", nullptr,
     "select pragma config implementation", hKorOnly},
    {GO_ZV8CC | GO_COMMON, "-c", nullptr, "Compile/assemble to intermediate/object file", hCompile},
    {GO_ZV8CC | GO_COMMON, "-C", nullptr, "Tell the preprocessor not to discard comments",
     hComments},
    {GO_ZV8CC | GO_COMMON, "-S", nullptr, "Compile to assembly file", noTranslation},
    {GO_KORAS | GO_ANYCASE | GO_ZV8CC | GO_COMMON, "-v", nullptr, "Verbose", hVerbose},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-E", nullptr, "Preprocess only", hFixed},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-o", nullptr, "Specify output file", hOutput},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-D", nullptr, "Define preprocessor symbol",
     hJoinedOrNext},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-U", nullptr, "Undefine preprocessor symbol",
     hJoinedOrNext},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-I", nullptr, "Specify include path",
     hJoinedOrNext},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-l", nullptr, "Specify library", hLibrary},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-L", nullptr, "Specify library search path", hLibraryDir},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-H", nullptr, "List included header files", hFixed},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-dM", nullptr, "List all defined macros", hFixed},
    {GO_KORAS | GO_LIST | GO_ZV8CC | GO_COMMON, "-Wl", "LKR:,",
     "Pass comma-separated options directly to the linker", hToolList},
    {GO_KORAS | GO_SUB | GO_ZV8CC, "--memorysummary", "LKR",
     "Create an XML file containing a summary of program and data memory spaces", hMemorySummary},
    {GO_SUB | GO_ZV8CC, "--data-init", "LKR", "Initialize data psects", hDataInit},
    {GO_SUB | GO_ZV8CC, "--no-data-init", "LKR", "Don't initialize data psects", hDataInit},
    {GO_KORAS | GO_SUB | GO_ZV8CC | GO_JOINED, "-Map", "LKR", "Generate linker map file", hMap},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-Xlinker", nullptr,
     "Pass option directly to the linker", hXlinker},
    {GO_KORAS | GO_LIST | GO_ZV8CC | GO_COMMON, "-Wa", "ASM:,",
     "Pass comma-separated options on to the assembler", hToolList},
    {GO_KORAS | GO_SUB | GO_ZV8CC, "-a", "ASM", "Generate assembler listing", hAsmListing},
    {GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-Xparser", nullptr, "Pass option directly to the parser",
     hXparser},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_HIDDEN | GO_COMMON, "-Xzv8", nullptr,
     "Pass option directly to the zv8 super-driver", hXzv8},
    {GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-Xvem", nullptr, "Pass option directly to the parser",
     hXparser},
    {GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-Xclang", nullptr, "Pass option directly to the parser",
     hXparser},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-Xassembler", nullptr,
     "Pass option directly to the assembler", hXassembler},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-x", nullptr, "Specify the language of the input files",
     hLanguage},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-xassembler-with-cprep", nullptr,
     "Request that assembly source files be preprocessed", hFixed},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-Wp", nullptr,
     "Pass comma-separated options directly to the preprocessor", hPreprocessorList},
    {GO_KORAS | GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-Xpreprocessor", nullptr,
     "Pass option directly to the preprocessor", hXpreprocessor},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-###", nullptr, "Show command lines but do not execute",
     hFixed},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_COMMON, "--help", nullptr, "Help", hHelp},
    {GO_ZV8CC | GO_COMMON, "--target-help", nullptr, "Target help", hTargetHelp},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-mprint-devices", nullptr, "List supported devices",
     hPrintDevices},
    {GO_ZV8CC | GO_COMMON, "-mprint-builtins", nullptr, "List built in functions", hPrintBuiltins},
    {GO_ZV8CC | GO_COMMON, "--version", nullptr, "Show version information", hVersion},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_COMMON, "-mcpu", nullptr, "Select device", hCpu},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-maddrqual", nullptr,
     "Specify address space qualifier handling", hValue},
    {GO_ZV8CC | GO_COMMON, "-M", nullptr, "Generate make dependencies", hFixed},
    {GO_ZV8CC | GO_COMMON, "-MD", nullptr, "Generate make dependencies", hFixed},
    {GO_ZV8CC | GO_SEPARATE | GO_COMMON, "-MF", nullptr, "Generate make dependencies", hDepFile},
    {GO_ZV8CC | GO_COMMON, "-MM", nullptr, "Generate make dependencies", hFixed},
    {GO_ZV8CC | GO_COMMON, "-MMD", nullptr, "Generate make dependencies", hFixed},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-memi", nullptr,
     "Specify external memory interface mode", hValue},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-merrata", nullptr, "Apply errata work-arounds",
     hValue},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_COMMON, "-fmax-errors", nullptr,
     "Specify the maximum number of errors to report", hValue},
    {GO_ZV8CC | GO_COMMON, "-mucx", nullptr, "Use UCX Language extension", hUcx},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mext", nullptr,
     "Use specified language extensions", hExt},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mwarn", nullptr,
     "Set warning level", hValue},
    {GO_KORAS | GO_ZV8CC | GO_TARGET | GO_COMMON, "-mmaxichip", nullptr,
     "Build for hyperthetical maximized-resource device", hFixed},
    {GO_KORAS | GO_ZV8CC | GO_TARGET | GO_COMMON, "-mmaxikor", nullptr,
     "Build for hyperthetical maximized-resource device", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mc90lib", nullptr, "Link in standard C90 libraries",
     hFixed},
    {GO_ZV8CC | GO_COMMON, "-nostdlib", nullptr,
     "Do not link the standard system startup or C library", hFixed},
    {GO_SUB | GO_ZV8CC, "-nostdlib", "LKR", "Do not link the standard system startup or C library",
     hFixed},
    {GO_ZV8CC | GO_COMMON, "-nostdinc", nullptr,
     "Do not search the standard C library include directories for headers", hFixed},
    {GO_ZV8CC | GO_COMMON, "-nodefaultlibs", nullptr, "Do not link the standard C library", hFixed},
    {GO_SUB | GO_ZV8CC, "-nodefaultlibs", "LKR", "Do not link the standard C library", hFixed},
    {GO_ZV8CC | GO_COMMON, "-nostartfiles", nullptr,
     "Do not link the standard system startup module", hFixed},
    {GO_SUB | GO_ZV8CC, "-nostartfiles", "LKR", "Do not link the standard system startup module",
     hFixed},
    {GO_KORAS | GO_ZV8CC | GO_WARNINGS | GO_COMMON, "-w", nullptr, "Suppress all warnings",
     hNoWarnings},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_COMMON, "-save-temps", nullptr,
     "Do not delete intermediate files", hFixed},
    {GO_ZV8CC | GO_OPTIMIZERS | GO_COMMON, "-Og", nullptr, "Favor accurate debug over optimization",
     hFixed},
    {GO_ZV8CC | GO_OPTIMIZERS | GO_COMMON, "-Os", nullptr, "Optimize for space rather than speed",
     hFixed},
    {GO_ZV8CC | GO_OPTIMIZERS | GO_COMMON, "-O0", nullptr, "Optimize level 0 (default)", hFixed},
    {GO_ZV8CC | GO_OPTIMIZERS | GO_COMMON, "-O1", nullptr, "Optimize level 1", hFixed},
    {GO_ZV8CC | GO_OPTIMIZERS | GO_COMMON, "-O2", nullptr, "Optimize level 2", hFixed},
    {GO_ZV8CC | GO_OPTIMIZERS | GO_COMMON, "-O3", nullptr, "Optimize level 3", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_OPTIMIZERS, "-flocal", nullptr, "Localized optimizations", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_OPTIMIZERS, "-fasmfile", nullptr, "Optimize assembler source files",
     hFixed},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mundefints", nullptr,
     "Program unassigned interrupt vectors", hValue},
    {GO_ZV8CC | GO_COMMON, "-ansi", nullptr, "Use the C90 language standard", hAnsi},
    {GO_ZV8CC | GO_JOINED | GO_COMMON, "-std", nullptr, "Specify language standard", hStd},
    {GO_ZV8CC | GO_WARNINGS | GO_COMMON, "-Wpedantic", nullptr, "Flag use of non-standard keywords",
     hPedantic},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mstack", nullptr,
     "Specify default stack model and size", hValue},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-msummary", nullptr,
     "Specify compilation summary information", hValue},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mshroud", nullptr,
     "Shroud (obfuscate) generated intermediate files", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-finstrument-functions", nullptr,
     "Instrument functions for profiling", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-fno-instrument-functions", nullptr,
     "Instrument functions for profiling", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mplib", nullptr,
     "Link in Peripheral Libraries (18xxxx devices only)", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-plib", nullptr,
     "Don't link in Peripheral Libraries (18xxxx devices only)", hSign},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mivt", nullptr, "Select the initial IVT",
     hSign},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mno-ivt", nullptr, "Select the initial IVT",
     hSign},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-muse-ivt", nullptr, "Select the initial IVT",
     hSign},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mno-use-ivt", nullptr,
     "Select the initial IVT", hSign},
    {GO_KORAS | GO_ZV8CC | GO_TARGET | GO_COMMON, "-mdownload-hex", nullptr,
     "Make the HEX file compatible with bootloaders", hSign},
    {GO_KORAS | GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-download-hex", nullptr,
     "Don't make the HEX file compatible with bootloaders", hSign},
    {GO_KORAS | GO_ZV8CC | GO_TARGET | GO_COMMON, "-mdownload", nullptr,
     "Make the HEX file compatible with bootloaders", hSign},
    {GO_KORAS | GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-download", nullptr,
     "Don't make the HEX file compatible with bootloaders", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mstackcall", nullptr,
     "Use non-stack calls where call depth exceeds hardware limitation", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-stackcall", nullptr,
     "Don't use non-stack calls where call depth exceeds hardware limitation", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mresetbits", nullptr,
     "Preserve Power-down & Time-out status bits at start up", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-resetbits", nullptr,
     "Don't preserve Power-down & Time-out status bits at start up", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-msave-resetbits", nullptr,
     "Preserve Power-down & Time-out status bits at start up", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-save-resetbits", nullptr,
     "Don't preserve Power-down & Time-out status bits at start up", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mconfig", nullptr,
     "Program the device with default configuration bits", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-config", nullptr,
     "Don't program the device with default configuration bits", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mdefault-config-bits", nullptr,
     "Program the device with default configuration bits", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-default-config-bits", nullptr,
     "Don't program the device with default configuration bits", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mosccal", nullptr,
     "Initialize the oscillator with the calibration constant", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-osccal", nullptr,
     "Don't initialize the oscillator with the calibration constant", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-moscval", nullptr,
     "Initialize the oscillator with the calibration constant", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-oscval", nullptr,
     "Don't initialize the oscillator with the calibration constant", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-keep-startup", nullptr,
     "Don't keep generated assembly runtime startup and program code", hSign},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mkeep-startup", nullptr,
     "Keep generated assembly runtime startup and program code", hSign},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-gdwarf-3", nullptr, "Produce ELF/Dwarf output", hFixed},
    {GO_ZV8CC | GO_COMMON, "-gcoff", nullptr, "Produce COFF output", hFixed},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-ginhx32", nullptr, "Produce Intel Hex output", hFixed},
    {GO_KORAS | GO_ZV8CC | GO_COMMON, "-ginhx032", nullptr,
     "Produce Intel Hex extended address zero output", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-funsigned-char", nullptr,
     "Specify the type for a plain char", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-fno-unsigned-char", nullptr,
     "Specify the type for a plain char", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-fno-signed-char", nullptr,
     "Specify the type for a plain char", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-fsigned-char", nullptr,
     "Specify the type for a plain char", hFixed},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mchecksum", nullptr,
     "Calculate and store a checksum in program memory", hValue},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mcodeoffset", nullptr,
     "Specify the offset applied to reset and interrupt vectors", hValue},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-fcp", nullptr, "Specify pointer size", hValue},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mdebugger", nullptr,
     "Set debugger environment", hValue},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-fshort-double", nullptr,
     "Set the size of double types to 24 bits", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-fno-short-double", nullptr,
     "Set the size of double types to 32 bits", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-fshort-float", nullptr,
     "Set the size of float types to 24 bits", hFixed},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-fno-short-float", nullptr,
     "Set the size of float types to 32 bits", hFixed},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "--fill", nullptr,
     "Specify a fill value for unused program memory", noTranslation},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mserial", nullptr,
     "Insert a hexadecimal code or serial number", hValue},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mreserve", nullptr,
     "Reserve memory range", hReserve},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mrom", nullptr,
     "Adjust program memory ranges", hValue},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mram", nullptr,
     "Adjust data memory ranges", hValue},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mdfp", nullptr,
     "Select device family pack", hValue},
    {GO_KORAS | GO_ZV8CC | GO_JOINED | GO_HIDDEN, "-mdevice", nullptr, "Select device", hDevice},
    {GO_ZV8CC | GO_COMMON, "--memorysummary", nullptr,
     "Create an XML file containing a summary of program and data memory spaces", hMemorySummary},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mconst-data-in-progmem", nullptr,
     "Keep constant data in progra memory, do not copy to RAM", hConstData},
    {GO_ZV8CC | GO_TARGET | GO_COMMON, "-mno-const-data-in-progmem", nullptr,
     "Copy constant data to RAM", hConstData},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mcodecov", nullptr,
     "Set code coverage instrumentation", hValue},
    {GO_KORAS | GO_JOINED | GO_TARGET | GO_COMMON, "-misa", nullptr,
     "Set instruction set architecture", hValue},
    {GO_KORAS | GO_JOINED | GO_TARGET | GO_COMMON, "-mcallgraph", nullptr,
     "Style of call graph listing in map file", hValue},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mclink", nullptr,
     "Generate and use linker options needed for C programs", hSign},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mno-clink", nullptr,
     "Don't generate and use linker options needed for C programs", hSign},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mcmacros", nullptr,
     "Predefine macros for C programs", hSign},
    {GO_ZV8CC | GO_JOINED | GO_TARGET | GO_COMMON, "-mno-cmacros", nullptr,
     "Don't predefine macros for C programs", hSign},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// kor-as's own records of the same names.
const GccOption kKorasOverrides[] = {
    {GO_KORAS | GO_COMMON, "--version", nullptr, "Display version and immediately exit",
     koras_banner},
    {GO_KORAS | GO_COMMON, "-c", nullptr, "Assemble to object file", hCompile},
    {0, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// The array is static and must not be freed; a record with null fields marks its end, so new
// records go before that one. A name is not a unique key: "--memorysummary", "-nostdlib",
// "-nodefaultlibs" and "-nostartfiles" each occur both as an option and as a linker sub-option,
// told apart by the flags and the "LKR" field.
const GccOption *zv8cc_option_table(void) { return kOptionTable; }

// Holds "--version" and "-c", whose records in the main table lack the GO_KORAS flag. This list
// ends with a null record as well, and its array is static.
const GccOption *koras_option_overrides(void) { return kKorasOverrides; }
