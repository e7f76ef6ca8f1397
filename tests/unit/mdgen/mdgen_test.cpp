// The machine-description generator: each kind of broken rule source is
// reported with its file and line; a good source gives tables that keep
// the rules' order in their runs, the same text every time, and the
// program writes them (or nothing, with status 1, for a broken source).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mdgen.h"
#include "test_support.h"

namespace {

// Read once, at the first call, and kept until the program ends, so the reference stays valid.
// This is the real KOR18 list: the tests rely on ISBYTE being number 1 and on its 291 entries.
const std::string &predicates() {
  static const std::string text = readFile(ZV_KOR18_PREDICATES);
  return text;
}

// A small good rule source; the cases below add to it or change it.
const char kHead[] =
    "%limits nonterminals 96 454 hash 13795 predicates 3\n"  // 1
    "%limits allreg 89 classes 91 temps 101\n"               // 2
    "%goal statement stmt\n"                                 // 3
    "%nonterm stmt 96\n"                                     // 4
    "%nonterm b w\n"                                         // 5
    "%register 1 wreg\n"                                     // 6
    "%register 2 other\n"                                    // 7
    "%register 89 allreg = wreg other\n"                     // 8
    "%class 91 = wreg temp1\n";                              // 9
const char kRules[] =
    "stmt: \"=\"(b, w)\n"        // 10
    "    code \"movwf SL\"\n"    // 11
    "b: ID\n"                    // 12
    "    if ISBYTE\n"            // 13
    "    operand \"SN\"\n"       // 14
    "w: b\n"                     // 15
    "    result wreg\n"          // 16
    "    kind alloc\n"           // 17
    "    code \"movf SN,w\"\n";  // 18

struct Result {
  bool ok;
  std::string output;
  std::vector<std::string> errors;
};

// The file names given here are the ones the expected reports begin with. Neither headers nor
// warnings are asked for; tests that need them call mdgen_generate themselves.
Result generate(const std::string &rules) {
  MdgenInput in{"rules.md", rules, "predicates.txt", predicates()};
  Result r;
  r.ok = mdgen_generate(in, &r.output, &r.errors);
  return r;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &l : lines) all += l + "\n";
  return all;
}

struct Broken {
  const char *what;
  std::string rules;   // the whole source
  const char *report;  // expected "file:line: error: text" (a prefix of the text)
};

std::string good() { return std::string(kHead) + kRules; }

// Changes the first occurrence only. When the text is not found the good source comes back
// unchanged, and a case that expects a failure then fails, so a stale search text does not go
// unnoticed there.
std::string replaced(const std::string &from, const std::string &to) {
  std::string s = good();
  size_t p = s.find(from);
  return p == std::string::npos ? s : s.replace(p, from.size(), to);
}

class BrokenSources : public ::testing::TestWithParam<Broken> {};

// One mistake may bring several reports, so the expected one may stand anywhere in the list. rfind
// with position 0 matches at the start of a line only, which makes this a prefix test.
TEST_P(BrokenSources, AreReportedWithFileAndLine) {
  const Broken &b = GetParam();
  Result r = generate(b.rules);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.output.empty());
  bool found = false;
  for (const std::string &e : r.errors) found = found || e.rfind(b.report, 0) == 0;
  EXPECT_TRUE(found) << "expected: " << b.report << "\ngot:\n" << joined(r.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSources,
    ::testing::Values(
        Broken{"unknown nonterminal", replaced("\"=\"(b, w)", "\"=\"(b, x)"),
               "rules.md:10: error: unknown nonterminal 'x'"},
        Broken{"unknown head", good() + "q: ID\n", "rules.md:19: error: unknown nonterminal 'q'"},
        Broken{"unreachable rule", replaced("%nonterm b w", "%nonterm b w spare") + "spare: ID\n",
               "rules.md:19: error: unreachable rule: nonterminal 'spare'"},
        Broken{"unknown predicate", replaced("if ISBYTE", "if ISBYTES"),
               "rules.md:13: error: unknown predicate 'ISBYTES'"},
        Broken{"too many predicates", replaced("if ISBYTE", "if ISBYTE, !WORD, left.LONG, DWORD"),
               "rules.md:13: error: more than 3 predicates"},
        Broken{"template that does not parse", replaced("movwf SL", "movwf SQ"),
               "rules.md:11: error: template escape 'S' does not parse"},
        Broken{"operand text that does not parse", replaced("operand \"SN\"", "operand \"X1/N\""),
               "rules.md:14: error: template escape 'X' does not parse"},
        Broken{"hash too small", replaced("hash 13795", "hash 2"),
               "rules.md:1: error: a hash that cannot be built"},
        Broken{"unknown operator", replaced("\"=\"(b, w)", "\"=?=\"(b, w)"),
               "rules.md:10: error: unknown operator \"=?=\""},
        Broken{"too many children", replaced("\"=\"(b, w)", "\"-U\"(b, w)"),
               "rules.md:10: error: operator \"-U\" has 1 operand(s)"},
        Broken{"unknown register", replaced("result wreg", "result xreg"),
               "rules.md:16: error: unknown register or class 'xreg'"},
        Broken{"unknown flag", good() + "    flags sideways\n",
               "rules.md:19: error: unknown flag 'sideways'"},
        Broken{"unknown label", replaced("\"=\"(b, w)", "\"=\"(b, @nowhere)"),
               "rules.md:10: error: unknown label 'nowhere'"},
        Broken{"range with predicates", replaced("if ISBYTE", "if ISBYTE\n    range 0..1"),
               "rules.md:12: error: a rule has either a range or predicates"},
        Broken{"unclosed block", replaced("code \"movf SN,w\"", "code {\n      movf SN,w"),
               "rules.md:18: error: a code block is not closed"},
        Broken{"unterminated text", replaced("code \"movwf SL\"", "code \"movwf SL"),
               "rules.md:11: error: a quoted text does not end on its line"},
        Broken{"chain cycle", good() + "b: w\n",
               "rules.md:19: error: chain rules lead from 'b' back to itself"},
        Broken{"no statement goal", replaced("%goal statement stmt\n", ""),
               "rules.md:1: error: no '%goal statement' is declared"},
        Broken{"register out of range", replaced("%register 2 other", "%register 95 other"),
               "rules.md:7: error: register number 95 lies outside 1..90"},
        Broken{"ambiguous register name", replaced("%register 2 other", "%register 2 wreg"),
               "rules.md:16: error: register name 'wreg' is given to several registers"},
        Broken{"undeclared escape name", replaced("movwf SL", "E{bank}movwf SL"),
               "rules.md:11: error: unknown escape 'bank'"},
        Broken{"undeclared escape name in a block",
               replaced("code \"movf SN,w\"", "code {\n      movf SN,w\n      E{later}\n    }"),
               "rules.md:20: error: unknown escape 'later'"},
        Broken{"escape name not closed", replaced("movwf SL", "E{bank movwf SL"),
               "rules.md:11: error: a named escape is E{name}"},
        Broken{"escape name declared twice",
               replaced("%register 1 wreg", "%escape bank 1\n%escape bank 2\n%register 1 wreg"),
               "rules.md:7: error: escape 'bank' declared twice"},
        Broken{"escape number named twice",
               replaced("%register 1 wreg", "%escape bank 1\n%escape other 1\n%register 1 wreg"),
               "rules.md:7: error: escape number 1 is already named 'bank'"},
        Broken{"escape without a number",
               replaced("%register 1 wreg", "%escape bank\n%register 1 wreg"),
               "rules.md:6: error: %escape takes a name and a number 0..65535"}));

// A template may name an escape that the rule source declares: the tables
// hold its number, as if the template had written the number; the names
// reach the back end's code through the escape header.
TEST(Mdgen, NamedEscapesBecomeTheirNumbers) {
  const std::string decls = "%escape bank 1\n%escape level 18\n%escape cmprel 59\n";
  auto withDecls = [&](const std::string &rules) {
    std::string s = rules;
    return s.insert(s.find("%register 1 wreg"), decls);
  };
  const struct {
    const char *named, *numbered;
  } cases[] = {
      {"E{bank}Lmovwf SL", "E1Lmovwf SL"},
      {"movwf SL\\nE{cmprel}N\\ngoto E{level}NuNN0", "movwf SL\\nE59N\\ngoto E18NuNN0"},
      // after ";" the writer reads nothing: the text stays as written
      {"movwf SL ;E{bank}", "movwf SL ;E{bank}"},
      // "~~" is a tilde, not the start of an escape
      {"movwf SL~~E{bank}N", "movwf SL~~E1N"},
  };
  for (const auto &c : cases) {
    Result named = generate(withDecls(replaced("movwf SL", c.named)));
    Result numbered = generate(withDecls(replaced("movwf SL", c.numbered)));
    ASSERT_TRUE(named.ok) << c.named << "\n" << joined(named.errors);
    ASSERT_TRUE(numbered.ok) << c.numbered << "\n" << joined(numbered.errors);
    // Both sources carry the same declarations and differ only in how the escape is spelled, so
    // the whole outputs can be compared.
    EXPECT_EQ(numbered.output, named.output) << c.named;
  }
  // in a block, in a post text and in operand texts
  Result block =
      generate(withDecls(replaced("code \"movf SN,w\"", "code {\n  E{bank}N\n  movf SN,w\n}")));
  // The quoted text spells out what the block should become: the indentation is dropped and the
  // lines are joined by \n, with none after the last. As the outputs are equal, the tables do not
  // depend on how many source lines a rule takes.
  Result quoted = generate(withDecls(replaced("code \"movf SN,w\"", "code \"E1N\\nmovf SN,w\"")));
  ASSERT_TRUE(block.ok) << joined(block.errors);
  EXPECT_EQ(quoted.output, block.output);
  Result post = generate(
      withDecls(replaced("operand \"SN\"", "operand \"E{bank}NSN\"\n    post \"E{level}N\"")));
  ASSERT_TRUE(post.ok) << joined(post.errors);
  // bank is 1 and level is 18, so the operand text "E{bank}NSN" becomes "E1NSN" and the post text
  // "E{level}N" becomes "E18N".
  EXPECT_NE(std::string::npos, post.output.find("\"E1NSN\""));
  EXPECT_NE(std::string::npos, post.output.find(".postTemplate = \"E18N\""));

  // The rule file is given with a directory, but the header's first line names only its last part,
  // some.rules.
  MdgenInput in{"rules/some.rules", withDecls(good()), "predicates.txt", predicates()};
  std::string out;
  std::vector<std::string> errors;
  MdgenHeaders headers;
  ASSERT_TRUE(mdgen_generate(in, &out, &errors, &headers)) << joined(errors);
  EXPECT_EQ(
      "// Generated by mdgen from some.rules: the numbers of the named template escapes. Do not "
      "edit.\n#ifndef MD_ESCAPES_H\n#define MD_ESCAPES_H\n\n#include <cstdint>\n\n"
      "enum : uint32_t {\n  KE_bank = 1,\n  KE_level = 18,\n  KE_cmprel = 59,\n};\n\n"
      "struct MdEscapeName {\n  uint32_t number;\n  const char *name;\n};\n\n"
      "// every named escape, by number\n"
      "inline constexpr MdEscapeName md_escapeNames[] = {\n    {1, \"bank\"},\n"
      "    {18, \"level\"},\n    {59, \"cmprel\"},\n    {0, nullptr},\n};\n\n#endif\n",
      headers.escapes);
}

// A rule that an earlier rule of its run always beats is reported as never
// chosen; one that an earlier rule may leave to it is not.
TEST(Mdgen, RulesThatAnEarlierRuleAlwaysBeatsAreListed) {
  const char kAdd[] = "w: \"+\"(w, b)\n    kind left\n    code \"addwf SR,w\"\n";  // lines 19-21
  // A rule is shadowed when an earlier one matches wherever it does. The earlier rule must have
  // the same operator and kind and no predicate of its own, look at no more operands, destroy
  // nothing more, and give a result that takes in the later one's: allreg and class 91 both hold
  // wreg, while wreg does not cover allreg. A later rule named by a label can still be reached
  // through that label, so it is not reported.
  const struct {
    const char *what;
    std::string first;  // the earlier rule, at line 19
    std::string later;  // the later one, at line 22
    bool shadowed;
  } cases[] = {
      {"the same rule twice", kAdd, kAdd, true},
      {"the earlier tests a predicate", "w: \"+\"(w, b)\n    if WORD\n    kind left\n", kAdd,
       false},
      {"the later tests one", kAdd, "w: \"+\"(w, b)\n    if WORD\n    kind left\n", true},
      {"the earlier looks at no right operand", "w: \"+\"(w, _)\n    kind left\n    code \"x\"\n",
       kAdd, true},
      {"the later looks at none", kAdd, "w: \"+\"(w, _)\n    kind left\n    code \"x\"\n", false},
      {"a narrower result register first", "w: \"+\"(w, b)\n    result wreg\n    kind alloc\n",
       "w: \"+\"(w, b)\n    result allreg\n    kind alloc\n", false},
      {"a wider result class first", "w: \"+\"(w, b)\n    result allreg\n    kind alloc\n",
       "w: \"+\"(w, b)\n    result wreg\n    kind alloc\n", true},
      {"a class with temporaries first", "w: \"+\"(w, b)\n    result #91\n    kind alloc\n",
       "w: \"+\"(w, b)\n    result wreg\n    kind alloc\n", true},
      {"the earlier destroys more", "w: \"+\"(w, b)\n    kind left\n    clobber other\n", kAdd,
       false},
      {"another kind", "w: \"+\"(w, b)\n    kind right\n", kAdd, false},
      {"another operator", "w: \"-\"(w, b)\n    kind left\n", kAdd, false},
      {"the later is named by a label", kAdd,
       "w: \"+\"(w, b)\n    label sum\n    kind left\nstmt: \"(\"(@sum)\n", false},
  };
  for (const auto &c : cases) {
    std::string rules = good() + c.first;
    while (std::count(rules.begin(), rules.end(), '\n') < 21) rules += "# \n";
    rules += c.later;
    MdgenInput in{"rules.md", rules, "predicates.txt", predicates()};
    std::string out;
    std::vector<std::string> errors, warnings;
    ASSERT_TRUE(mdgen_generate(in, &out, &errors, nullptr, &warnings)) << c.what << "\n"
                                                                       << joined(errors);
    // Stays empty for a rule that is not shadowed, so an unexpected warning fails the case too.
    std::vector<std::string> expected;
    if (c.shadowed)
      expected.push_back(
          "rules.md:22: warning: rule never chosen: the rule at line 19 comes first and always "
          "matches");
    EXPECT_EQ(expected, warnings) << c.what;
  }
  // without the list asked for, the tables are the same
  Result plain = generate(good() + kAdd + kAdd);
  MdgenInput in{"rules.md", good() + kAdd + kAdd, "predicates.txt", predicates()};
  std::string out;
  std::vector<std::string> errors, warnings;
  ASSERT_TRUE(mdgen_generate(in, &out, &errors, nullptr, &warnings));
  EXPECT_EQ(plain.output, out);
}

TEST(Mdgen, ANonterminalWithoutRulesIsReported) {
  std::string s = replaced("%nonterm b w", "%nonterm b w empty") + "w: \"+\"(w, empty)\n";
  Result r = generate(s);
  ASSERT_FALSE(r.ok);
  // Cut at the first newline, so only the first report is compared.
  EXPECT_EQ("rules.md:19: error: nonterminal 'empty' has no rule that derives it from a tree",
            joined(r.errors).substr(0, joined(r.errors).find('\n')));
}

// The predicate list: each line's number is checked against its place, so
// a line renumbered, moved or dropped stops the build.
struct BrokenList {
  const char *what;
  const char *list;
  const char *report;
};

class BrokenPredicateLists : public ::testing::TestWithParam<BrokenList> {};

TEST_P(BrokenPredicateLists, AreReportedInTheList) {
  // The rule source is the good one; the fault lies in the list, and its report has to come first,
  // under the list's own file name.
  MdgenInput in{"rules.md", good(), "predicates.txt", GetParam().list};
  std::string out;
  std::vector<std::string> errors;
  EXPECT_FALSE(mdgen_generate(in, &out, &errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(GetParam().report, errors[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Mdgen, BrokenPredicateLists,
    ::testing::Values(
        BrokenList{"listed twice", "1 ISBYTE\n2 WORD\n3 ISBYTE\n",
                   "predicates.txt:3: error: predicate 'ISBYTE' listed twice"},
        BrokenList{
            "renumbered", "# the list\n1 ISBYTE\n3 WORD\n",
            "predicates.txt:3: error: predicate 'WORD' is numbered 3 but stands at number 2"},
        BrokenList{
            "two swapped", "2 WORD\n1 ISBYTE\n",
            "predicates.txt:1: error: predicate 'WORD' is numbered 2 but stands at number 1"},
        BrokenList{"no number", "1 ISBYTE\nWORD\n",
                   "predicates.txt:2: error: a predicate line is a number and a name: 'WORD'"},
        BrokenList{
            "two names", "1 ISBYTE WORD\n",
            "predicates.txt:1: error: a predicate line is a number and a name: '1 ISBYTE WORD'"}),
    [](const ::testing::TestParamInfo<BrokenList> &p) {
      // A test name may hold only letters, digits and underscores, so "listed twice" becomes
      // listed_twice. The names must also differ from one another within the suite.
      std::string name;
      for (const char *c = p.param.what; *c; ++c) name += isalnum(*c) ? *c : '_';
      return name;
    });

TEST(Mdgen, ThePredicateHeaderNamesEachNumber) {
  MdgenInput in{"rules.md", good(), "lists/predicates.txt", "# numbered\n1 ISBYTE\n\n2 WORD\n"};
  std::string out;
  std::vector<std::string> errors;
  MdgenHeaders headers;
  ASSERT_TRUE(mdgen_generate(in, &out, &errors, &headers)) << joined(errors);
  EXPECT_EQ(
      "// Generated by mdgen from predicates.txt: the numbers of the machine predicates. Do not "
      "edit.\n#ifndef MD_PREDICATES_H\n#define MD_PREDICATES_H\n\n#include <cstdint>\n\n"
      "enum : uint32_t {\n  KP_ISBYTE = 1,\n  KP_WORD = 2,\n};\n\n#endif\n",
      headers.predicates);
}

// The figures the generic code is compiled with follow the %limits and the
// goals of the rule source.
TEST(Mdgen, TheFigureHeaderFollowsTheLimits) {
  std::string rules = good();
  rules.replace(rules.find("hash 13795 predicates 3"), 23, "hash 997 predicates 4");
  rules.replace(rules.find("classes 91 temps 101"), 20, "classes 90 temps 99");
  rules.replace(rules.find("%class 91"), 9, "%class 90");
  MdgenInput in{"rules/some.rules", rules, "predicates.txt", predicates()};
  std::string out;
  std::vector<std::string> errors;
  MdgenHeaders headers;
  ASSERT_TRUE(mdgen_generate(in, &out, &errors, &headers)) << joined(errors);
  const std::string &h = headers.figures;
  EXPECT_EQ(0u, h.find("// Generated by mdgen from some.rules:")) << h;
  for (const char *figure : {"CG_PATTERN_PREDICATES = 4;", "CG_NT_FIRST = 96;", "CG_NT_LAST = 454;",
                             "CG_GOAL_STATEMENT = 96;", "CG_GOAL_REWRITE = 0;",
                             "CG_HASH_SLOTS = 997;", "CG_PREDICATE_COUNT = 291;", "CG_ALLREG = 89;",
                             "CG_CLBASE = 90;", "CG_MAXREG = 99;", "CG_TEMPREG = 99;"})
    EXPECT_NE(std::string::npos, h.find(figure)) << figure << "\n" << h;
}

TEST(Mdgen, GoodSourceGivesTheSameTablesEveryTime) {
  // Two separate runs in one process: a result that hung on state left by the first, or on
  // addresses, could show up as a difference.
  Result a = generate(good()), b = generate(good());
  ASSERT_TRUE(a.ok) << joined(a.errors);
  EXPECT_EQ(a.output, b.output);
  MdgenInput in{"rules.md", good(), "predicates.txt", predicates()};
  MdgenHeaders ha, hb;
  std::string out;
  std::vector<std::string> errors;
  ASSERT_TRUE(mdgen_generate(in, &out, &errors, &ha));
  ASSERT_TRUE(mdgen_generate(in, &out, &errors, &hb));
  EXPECT_EQ(ha.predicates, hb.predicates);
  EXPECT_EQ(ha.figures, hb.figures);
  EXPECT_NE(std::string::npos, ha.figures.find("CG_GOAL_STATEMENT = 96;"));
  EXPECT_NE(std::string::npos, ha.figures.find("CG_PREDICATE_COUNT = 291;"));
  // ISBYTE is predicate 1; "wreg" is register 1
  EXPECT_NE(std::string::npos, a.output.find(".pred = {0x1, 0x0, 0x0}"));
  // This is the chain rule "w: b". Its op is the nonterminal it starts from: stmt is 96, so b is
  // 97 and w is 98.
  EXPECT_NE(std::string::npos,
            a.output.find(".result = 1, .scratch = 0, .clobber = 0x0, .op = 97"));
}

TEST(Mdgen, RulesOfOneRunKeepTheirSourceOrder) {
  // Both rules match the same trees and differ only in their templates, so the second is never
  // chosen. It stays in the run all the same: the generator does not drop such a rule from the
  // tables.
  std::string s = good() +
                  "w: \"+\"(w, b)\n    kind left\n    code \"addwf SR,w\"\n"
                  "w: \"+\"(w, b)\n    kind left\n    code \"addwf SR,w ;second\"\n";
  Result r = generate(s);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  // patterns 4 and 5 form the run of (w, "+"): tried in order, the last negated
  EXPECT_NE(std::string::npos, r.output.find("const int16_t candidates[] = {\n    0, 4, -5,"))
      << r.output;
  // (w, ID) has the one chain rule 3: the slot holds its negated number;
  // the slot is 98 * 81 (ID) modulo 13795
  EXPECT_NE(std::string::npos, r.output.find("{7938, {98, 81, -3}}")) << r.output;
}

TEST(Mdgen, AChainThroughALabelledRuleAndAConstantRange) {
  std::string s = good() +
                  "stmt: \")\"(@zero)\n    code \"retlw 0\"\n"
                  "z: CONST\n    label zero\n    range 0..0\n";
  // 12 is the length of "%nonterm b w", so z is added on the same line and no later line moves. It
  // is declared last, which leaves the numbers of b and w as they were. The label is used by the
  // rule before the one that defines it, so a label may be named ahead of its rule.
  s.insert(s.find("%nonterm b w") + 12, " z");
  Result r = generate(s);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  // pattern 5 is the zero rule: the child refers to it as 455 + 5
  EXPECT_NE(std::string::npos, r.output.find(".op = 18, .left = 460"));
  EXPECT_NE(std::string::npos, r.output.find(".flags = 0x10000},"));
}

// ---------------------------------------------------------------------------
// The program

// One scratch directory for the program's runs, removed when the tests end.
const std::string &tempDir() {
  // Built at the first call and destroyed when the program exits, so the program tests share it;
  // each of them uses file names of its own.
  static const ScratchDir dir;
  return dir.path;
}

// Runs the generator through the shell and returns its exit status, or -1 when it did not exit by
// itself. The single quotes keep paths with spaces whole, but a path must not hold a single quote.
// The error text passes through a file that the next run overwrites.
int run(const std::string &rules, const std::string &out, std::string *stderrText) {
  std::string err = tempDir() + "/stderr.txt";
  std::string cmd = std::string(ZV_MDGEN) + " -p '" + ZV_KOR18_PREDICATES + "' -o '" + out + "' '" +
                    rules + "' 2>'" + err + "'";
  // system() returns a wait status, not the exit code, so the macros below have to take it apart.
  int status = system(cmd.c_str());
  *stderrText = readFile(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MdgenProgram, WritesTheTablesOrNothing) {
  std::string rules = tempDir() + "/good.rules", out = tempDir() + "/good.cpp";
  writeFile(rules, good());
  std::string err;
  EXPECT_EQ(0, run(rules, out, &err)) << err;
  Result r = generate(good());
  std::string expected = r.output;
  // the program names the file as given on its command line
  std::string written = readFile(out);
  // The first line names the rule source, which differs between the two runs, so both texts are
  // compared from their first newline on.
  EXPECT_EQ(expected.substr(expected.find('\n')), written.substr(written.find('\n')));

  std::string broken = tempDir() + "/broken.rules", none = tempDir() + "/broken.cpp";
  writeFile(broken, replaced("if ISBYTE", "if NOSUCH"));
  EXPECT_EQ(1, run(broken, none, &err));
  EXPECT_NE(std::string::npos, err.find(broken + ":13: error: unknown predicate 'NOSUCH'")) << err;
  struct stat st;
  // stat fails for a file that does not exist, so a nonzero result is the wanted one.
  EXPECT_NE(0, stat(none.c_str(), &st)) << "no output file for a broken source";
}

TEST(MdgenProgram, ListsRulesNeverChosenOnlyWhenAsked) {
  std::string rules = tempDir() + "/twice.rules", out = tempDir() + "/twice.cpp";
  writeFile(rules, good() + "w: \"+\"(w, b)\n    kind left\n" + "w: \"+\"(w, b)\n    kind left\n");
  std::string err;
  EXPECT_EQ(0, run(rules, out, &err));
  EXPECT_EQ("", err);
  // run() has no place for the -w option, so the command is built here, with a file of its own for
  // the warnings.
  std::string cmd = std::string(ZV_MDGEN) + " -w -p '" + ZV_KOR18_PREDICATES + "' -o '" + out +
                    "' '" + rules + "' 2>'" + tempDir() + "/warned.txt'";
  // Zero from system() means the program exited with 0: a warning does not make the run fail.
  EXPECT_EQ(0, system(cmd.c_str()));
  EXPECT_EQ(
      rules +
          ":21: warning: rule never chosen: the rule at line 19 comes first and always matches\n",
      readFile(tempDir() + "/warned.txt"));
}

TEST(MdgenProgram, TheKor18SourceGenerates) {
  std::string out = tempDir() + "/kor18.cpp", err;
  // The error output is not redirected, so reports about the real rule source appear in the test's
  // own log.
  std::string cmd = std::string(ZV_MDGEN) + " -p '" + ZV_KOR18_PREDICATES + "' -o '" + out + "' '" +
                    ZV_KOR18_RULES + "'";
  EXPECT_EQ(0, system(cmd.c_str()));
  // Looks for one table only: the contents change with the rules, and the exit status above
  // already tells that they were accepted.
  EXPECT_NE(std::string::npos, readFile(out).find("CgRegDesc regs"));
}

}  // namespace
