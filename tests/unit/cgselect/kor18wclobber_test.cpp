// Every KOR18 rule whose code writes W must say so: W is its result, an
// operand it is handed, or a register in its clobber line.  The labeller
// keeps values in W across a rule that declares nothing about W, so an
// undeclared write loses such a value.  The check reads the rule source
// itself, so that the line of an offending rule can be named.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One rule of the source: its first line, its head and the registers and
// code its attribute lines give.
struct RuleText {
  int line = 0;
  std::string head;                // "nonterminal: operator(children)"
  std::string nonterminal;         // what the rule derives
  std::vector<std::string> names;  // the children (nonterminals, labels, "_")
  std::vector<std::string> regs;   // result, lreg, rreg and clobber registers
  std::string code;                // code and post templates, escapes decoded
};

// Decodes a quoted text of the rule source ("\n", "\t", "\\", "\"", "\xHH").
std::string unquote(const std::string &s) {
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] != '\\' || i + 2 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'n' || c == 'r' || c == 'b')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

std::vector<std::string> words(const std::string &s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::vector<RuleText> parseRules(const std::string &text) {
  static const std::regex head(R"(^([A-Za-z_]\w*):\s*(.*)$)");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<RuleText> rules;
  RuleText *cur = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &l = lines[i];
    std::smatch m;
    if (std::regex_match(l, m, head)) {
      rules.push_back({});
      cur = &rules.back();
      cur->line = static_cast<int>(i + 1);
      cur->head = l;
      cur->nonterminal = m[1];
      std::string rest = m[2];
      size_t open = rest.find('(');
      std::string kids = open == std::string::npos ? rest : rest.substr(open + 1);
      for (char &c : kids)
        if (c == ',' || c == ')') c = ' ';
      if (open != std::string::npos)
        cur->names = words(kids);
      else
        cur->names = {rest};
      continue;
    }
    if (l.empty() || (l[0] != ' ' && l[0] != '\t')) {
      if (!l.empty() && l[0] != '#') cur = nullptr;
      continue;
    }
    if (cur == nullptr) continue;
    std::vector<std::string> w = words(l);
    if (w.empty()) continue;
    std::string key = w[0];
    std::string value = l.substr(l.find(key) + key.size());
    value.erase(0, value.find_first_not_of(" \t"));
    if (!value.empty() && value.back() == '{') {
      // a block: the lines up to one holding only "}", joined by line ends
      std::string block;
      while (++i < lines.size() && words(lines[i]) != std::vector<std::string>{"}"}) {
        std::vector<std::string> bw = words(lines[i]);
        std::string joined;
        for (const std::string &x : bw) joined += (joined.empty() ? "" : " ") + x;
        block += joined + "\n";
      }
      value = block;
    } else if (!value.empty() && value[0] == '"') {
      value = unquote(value);
    }
    if (key == "code" || key == "post") cur->code += value + "\n";
    if (key == "result" || key == "lreg" || key == "rreg" || key == "clobber")
      for (const std::string &r : words(value)) cur->regs.push_back(r);
  }
  return rules;
}

// The template escapes whose expansion writes W (the kor18 code writer's
// comparisons, shifts and masks in place, bit-field constants, pushes of
// the argument count, inline delays, pointer conversions, constant loads
// and indexed rotations).
const std::set<int> &wEscapes() {
  static const std::set<int> s = {16, 21, 24,  26,  49,  59,  61,  63, 69,
                                  70, 71, 100, 101, 102, 103, 110, 111};
  return s;
}

// The first instruction of a template that writes W, or "" when none does.
// A write is an instruction with a ",w" destination, a literal operation
// (movlw, addlw, andlw, iorlw, xorlw, sublw, retlw: not mullw, which writes
// PRODH:PRODL), an instruction that writes the file register WREG
// (movff x,wreg; clrf wreg; incf wreg,f ...), or an escape of wEscapes().
std::string firstWWrite(const std::string &code) {
  static const std::regex escape(R"(E(\d+)(J\d+)?[A-Z])");
  static const std::regex literal(R"((^|[^\w])(movlw|addlw|andlw|iorlw|xorlw|sublw|retlw)\b)");
  static const std::regex destW(R"(,\s*w\s*(,|;|$))");
  static const std::regex toWreg(R"((^|[^\w])(movff|movffl|movsf|movss)\s+[^;]*,\s*wreg\s*(;|$))");
  static const std::regex onWreg(
      R"((^|[^\w])([a-z]+)\s+wreg\s*(,\s*(f|\d+)\s*)?(,\s*[cb]\s*)?(;|$))");
  static const std::set<std::string> readers = {"tstfsz", "cpfseq", "cpfsgt", "cpfslt", "btfsc",
                                                "btfss",  "mulwf",  "movff",  "movffl", "movsf"};
  std::istringstream in(code);
  for (std::string line; std::getline(in, line);) {
    for (std::sregex_iterator it(line.begin(), line.end(), escape), end; it != end; ++it)
      if (wEscapes().count(std::stoi((*it)[1]))) return line;
    std::string plain = std::regex_replace(line, escape, " ");
    size_t comment = plain.find(';');
    if (comment != std::string::npos) plain.erase(comment);
    std::smatch m;
    if (std::regex_search(plain, literal) || std::regex_search(plain, destW) ||
        std::regex_search(plain, toWreg))
      return line;
    if (std::regex_search(plain, m, onWreg) && !readers.count(m[2])) return line;
  }
  return "";
}

// The nonterminals whose value lies in W: a rule deriving one has W as its
// result, a rule reading one has W as its operand.
bool isWNonterminal(const std::string &name) {
  return name == "wreg" || name == "zwreg" || name == "wbitv" || name == "wdest";
}

// Every rule that writes W without declaring it, as "line: head: instruction".
std::vector<std::string> undeclaredWWrites(const std::string &text) {
  std::vector<std::string> out;
  for (const RuleText &r : parseRules(text)) {
    std::string write = firstWWrite(r.code);
    if (write.empty()) continue;
    bool declared = isWNonterminal(r.nonterminal);
    for (const std::string &n : r.names) declared |= isWNonterminal(n);
    for (const std::string &g : r.regs) declared |= g == "wreg" || g == "w_stat" || g == "allreg";
    if (!declared) out.push_back(std::to_string(r.line) + ": " + r.head + ": " + write);
  }
  return out;
}

struct Case {
  const char *what;
  const char *rule;
  bool flagged;
};

// The checker on small rules: what it must find and what it must leave.
TEST(Kor18WClobber, FindsTheWritesOfW) {
  const Case cases[] = {
      {"a literal load",
       "stmt: \"=\"(mbyte, kbyte)\n    kind none\n    code \"movlw VR\\nmovwf (L)\"\n", true},
      {"a ,w destination in a block",
       "rword: \"+\"(rword, mword)\n    kind left\n    code {\n    movf (~0/2R),w,c\n    addwf "
       "(~0/2L),f,c\n    }\n",
       true},
      {"a move to WREG", "stmt: \"=\"(mbyte, mbyte)\n    kind none\n    code \"movff (R),wreg\"\n",
       true},
      {"WREG cleared",
       "stmt: \"=\"(mbyte, zero)\n    kind none\n    code \"clrf wreg\\nmovwf (L)\"\n", true},
      {"a writing escape", "cond: \"==\"(mbyte, kbyte)\n    kind none\n    code \"E21N\"\n", true},
      {"an escape behind a bank selection",
       "cond: \">\"(mbyte, mbyte)\n    kind none\n    code \"E1RE59N\"\n", true},
      {"the post template", "stmt: \"=\"(mbyte, mbyte)\n    kind none\n    post \"addlw 1\"\n",
       true},
      {"declared clobbered",
       "stmt: \"=\"(mbyte, kbyte)\n    kind none\n    clobber wreg\n    code \"movlw VR\"\n",
       false},
      {"among other clobbered registers",
       "stmt: \"=\"(mbyte, kbyte)\n    kind none\n    clobber fsr0l wreg\n    code \"movlw VR\"\n",
       false},
      {"the result", "rbyte: \"+\"(mbyte, kbyte)\n    result wreg\n    code \"movlw VR\"\n", false},
      {"a value in W derived",
       "wreg: \"+\"(mbyte, kbyte)\n    kind left\n    code \"movf (L),w\\naddlw VR\"\n", false},
      {"a value in W consumed",
       "stmt: \"=\"(mbyte, wreg)\n    kind none\n    code \"andlw 1\\nmovwf (L)\"\n", false},
      {"W only read", "stmt: \"=\"(mbyte, wreg)\n    kind none\n    code \"movwf (L)\"\n", false},
      {"a product of a literal",
       "stmt: \"=\"(mword, kbyte)\n    kind none\n    code \"mullw VR\\nmovff prodl,(L)\"\n",
       false},
      {"a table read",
       "stmt: \"=\"(mbyte, tblp)\n    kind none\n    code \"tblrd *\\nmovff tablat,(L)\"\n", false},
      {"an f destination", "stmt: \"=+\"(mbyte, one)\n    kind none\n    code \"incf (L),f,c\"\n",
       false},
      {"WREG tested", "cond: \"==\"(wreg, zero)\n    kind none\n    code \"tstfsz wreg,c\"\n",
       false},
      {"a bank selection escape",
       "stmt: \"=\"(mbyte, zero)\n    kind none\n    code \"E1Lclrf (L)E2L\"\n", false},
      {"a comment naming W",
       "stmt: \"=\"(mbyte, zero)\n    kind none\n    code \"clrf (L)\\t; not movlw\"\n", false},
  };
  for (const Case &c : cases) {
    std::string text = std::string("# a rule\n") + c.rule;
    EXPECT_EQ(c.flagged ? 1u : 0u, undeclaredWWrites(text).size()) << c.what;
  }
}

TEST(Kor18WClobber, EveryRuleDeclaresItsWritesOfW) {
  std::ifstream in(ZV_KOR18_RULES);
  ASSERT_TRUE(in) << ZV_KOR18_RULES;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(parseRules(text).empty());
  std::string report;
  for (const std::string &s : undeclaredWWrites(text)) report += s + "\n";
  EXPECT_EQ("", report) << "rules that write W without a \"clobber wreg\" line";
}

}  // namespace
