// mdgen: reading the rule source, checking it, and writing the tables.
#include "mdgen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "cg_escape.h"
#include "cg_optable.h"

namespace {

constexpr uint32_t NO_REG = 0xFFFFFFFF;

// The figures of the build that the rule source states.
struct Limits {
  uint32_t ntFirst = 96, ntLast = 454;
  uint32_t hashSlots = 13795;
  uint32_t predSlots = 3;
  uint32_t clbase = 91, tempreg = 101, allreg = 89;
};

struct Register {
  uint32_t number = 0;
  std::string name;  // empty for a class without a name
  bool isClass = false;
  std::vector<std::string> partNames;  // parts (registers) or members (classes)
  std::vector<int> partLines;
  std::vector<uint32_t> parts;
  int32_t rank = 0;
  int line = 0;
};

struct Nonterminal {
  std::string name;
  uint32_t number = 0;  // 0 until numbered
  int line = 0;
};

// One rule as read, then resolved.
struct Rule {
  int line = 0;
  std::string head;  // the head line, for the comment of the record
  std::string ntName;
  uint32_t nt = 0;
  bool chain = false;
  uint32_t op = 0;     // base rule: the operator
  std::string source;  // chain rule: the nonterminal or @label derived from
  std::string leftName, rightName;
  uint32_t left = 0, right = 0, src = 0;
  std::string label;
  uint32_t pred[8] = {};
  uint32_t npred = 0;
  bool hasRange = false;
  int64_t lo = 0, hi = 0;
  uint32_t mode = 0;
  uint32_t result = 0, scratch = 0, lreg = 0, rreg = 0;
  uint64_t clobber = 0;
  uint64_t flags = 0;
  bool hasCode = false, hasPost = false;
  std::string code, post;
  std::vector<std::string> operands;
  int codeLine = 0, postLine = 0, operandLine = 0;
  // the texts came from a block: their lines start below the attribute's
  bool codeBlock = false, postBlock = false, operandBlock = false;
  bool reached = false;
};

// A token of a line of the rule source.
struct Token {
  enum Kind { WORD, STRING, PUNCT, OPEN_BLOCK } kind;
  std::string text;
};

const std::map<std::string, uint64_t> &kindNames() {
  static const std::map<std::string, uint64_t> k = {
      {"operand", 0},  {"left", 1}, {"right", 2}, {"alloc", 3},
      {"operand4", 4}, {"node", 5}, {"none", 6},  {"scratch", 7},
  };
  return k;
}

const std::map<std::string, uint64_t> &flagNames() {
  static const std::map<std::string, uint64_t> f = {
      {"leftinright", 0x8},  {"call", 0x10},         {"leftshare", 0x20},  {"rightshare", 0x40},
      {"scratchheld", 0x80}, {"operandregs", 0x100}, {"withleft", 0x200},  {"withright", 0x400},
      {"leftret", 0x800},    {"rightret", 0x1000},   {"allocret", 0x2000}, {"nodereg", 0x4000},
      {"notable", 0x20000},
  };
  return f;
}

class Generator {
 public:
  explicit Generator(const MdgenInput &in) : in_(in) {}

  bool run(std::string *output, std::vector<std::string> *errors, MdgenHeaders *headers,
           std::vector<std::string> *warnings) {
    readPredicates();
    readRules();
    if (errors_.empty()) resolve();
    if (errors_.empty()) checkReachable();
    if (errors_.empty()) buildAutomaton();
    if (!errors_.empty()) {
      *errors = errors_;
      return false;
    }
    *output = write();
    if (warnings) findShadowed(warnings);
    if (headers) {
      headers->predicates = writePredicateHeader();
      headers->figures = writeFigureHeader();
      headers->escapes = writeEscapeHeader();
    }
    return true;
  }

 private:
  const MdgenInput &in_;
  std::vector<std::string> errors_;
  Limits lim_;
  std::vector<std::string> predicates_;      // index = number - 1
  std::map<std::string, uint32_t> predNum_;  // name to number
  std::map<std::string, uint32_t> modes_;    // name to bit
  std::map<uint32_t, std::string> modeByBit_;
  std::map<std::string, uint32_t> escapes_;  // named template escapes: name to number
  std::map<uint32_t, std::string> escapeByNumber_;
  std::vector<Register> regs_;  // in declaration order
  std::map<uint32_t, size_t> regByNumber_;
  std::vector<Nonterminal> nts_;
  std::map<std::string, size_t> ntByName_;
  std::string statementGoal, rewriteGoal;
  int statementLine = 0, rewriteLine = 0;
  std::vector<Rule> rules_;
  std::map<std::string, size_t> labels_;  // label to rule index
  std::set<size_t> labelled_;             // the rules a child or chain names by label
  // results
  std::vector<int16_t> candidates_;
  struct Entry {
    uint32_t slot;
    int32_t nt, op, next;
  };
  std::vector<Entry> entries_;
  uint64_t regMask_[256] = {};

  void error(const std::string &file, int line, const std::string &text) {
    errors_.push_back(file + ":" + std::to_string(line) + ": error: " + text);
  }
  void error(int line, const std::string &text) { error(in_.rulesName, line, text); }

  // ---------------------------------------------------------------------
  // Predicate list

  // One "number name" a line, in the order of the numbers: a line's
  // number must be its place in the list, so that a line moved, dropped or
  // renumbered stops the build instead of renumbering the predicates after
  // it (the numbers are fixed: the rule tables and the back end's code
  // both hold them).
  void readPredicates() {
    std::istringstream s(in_.predicatesText);
    std::string line;
    int n = 0;
    while (std::getline(s, line)) {
      ++n;
      size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
      std::istringstream fields(line);
      std::string number, name, rest;
      fields >> number >> name >> rest;
      if (number.empty()) continue;
      if (name.empty() || !rest.empty() ||
          number.find_first_not_of("0123456789") != std::string::npos) {
        error(in_.predicatesName, n,
              "a predicate line is a number and a name: '" + trim(line) + "'");
        continue;
      }
      if (predNum_.count(name)) {
        error(in_.predicatesName, n, "predicate '" + name + "' listed twice");
        continue;
      }
      uint32_t place = static_cast<uint32_t>(predicates_.size() + 1);
      if (number.size() > 9 || std::stoul(number) != place) {
        error(in_.predicatesName, n,
              "predicate '" + name + "' is numbered " + number + " but stands at number " +
                  std::to_string(place));
        continue;
      }
      predicates_.push_back(name);
      predNum_[name] = place;
    }
    if (predicates_.size() > 0x1FFF)
      error(in_.predicatesName, n, "more predicates than a reference can number (8191)");
  }

  static std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
  }

  // ---------------------------------------------------------------------
  // Tokens

  // Splits one line into tokens; false (with a message) on a bad string.
  bool tokenize(const std::string &line, int n, std::vector<Token> *out) {
    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#' &&
                 !(i + 1 < line.size() && isdigit(static_cast<unsigned char>(line[i + 1])))) {
        break;  // a comment ("#" and a digit is a register number)
      } else if (c == '"') {
        std::string text;
        if (!readString(line, &i, n, &text)) return false;
        out->push_back({Token::STRING, text});
      } else if (c == '{' && trim(line.substr(i + 1)).empty()) {
        out->push_back({Token::OPEN_BLOCK, "{"});
        break;
      } else if (strchr(":(),=", c) != nullptr) {
        out->push_back({Token::PUNCT, std::string(1, c)});
        ++i;
      } else {
        size_t b = i;
        while (i < line.size() && !strchr(" \t\r\":(),=", line[i])) ++i;
        out->push_back({Token::WORD, line.substr(b, i - b)});
      }
    }
    return true;
  }

  // A quoted text at line[*i] with the escapes \n \r \t \b \\ \" and \xHH.
  bool readString(const std::string &line, size_t *i, int n, std::string *text) {
    size_t p = *i + 1;
    while (p < line.size() && line[p] != '"') {
      char c = line[p++];
      if (c != '\\') {
        *text += c;
        continue;
      }
      if (p >= line.size()) break;
      char e = line[p++];
      if (!unescape(e, line, &p, text)) {
        error(n, std::string("unknown escape \\") + e + " in a quoted text");
        return false;
      }
    }
    if (p >= line.size()) {
      error(n, "a quoted text does not end on its line");
      return false;
    }
    *i = p + 1;
    return true;
  }

  static bool unescape(char e, const std::string &line, size_t *p, std::string *text) {
    switch (e) {
      case 'n':
        *text += '\n';
        return true;
      case 'r':
        *text += '\r';
        return true;
      case 't':
        *text += '\t';
        return true;
      case 'b':
        *text += '\b';
        return true;
      case '\\':
        *text += '\\';
        return true;
      case '"':
        *text += '"';
        return true;
      case 'x': {
        int v = 0, digits = 0;
        while (*p < line.size() && digits < 2 && isxdigit(static_cast<unsigned char>(line[*p]))) {
          char h = line[(*p)++];
          v = v * 16 + (isdigit(static_cast<unsigned char>(h)) ? h - '0' : (tolower(h) - 'a' + 10));
          ++digits;
        }
        if (digits == 0 || v == 0) return false;
        *text += static_cast<char>(v);
        return true;
      }
      default:
        return false;
    }
  }

  static bool parseInt(const std::string &s, int64_t *v) {
    if (s.empty()) return false;
    const char *p = s.c_str();
    char *end;
    errno = 0;
    long long x = strtoll(p, &end, 0);
    if (*end != '\0' || errno != 0) return false;
    *v = x;
    return true;
  }

  // ---------------------------------------------------------------------
  // The rule source

  void readRules() {
    std::vector<std::string> lines;
    {
      std::istringstream s(in_.rulesText);
      std::string l;
      while (std::getline(s, l)) lines.push_back(l);
    }
    Rule *rule = nullptr;
    for (size_t k = 0; k < lines.size(); ++k) {
      int n = static_cast<int>(k + 1);
      std::string line = lines[k];
      // a line that ends in a backslash goes on in the next one
      while (!line.empty() && line.back() == '\\' && k + 1 < lines.size()) {
        line.pop_back();
        line += " " + lines[++k];
      }
      std::vector<Token> t;
      if (!tokenize(line, n, &t)) continue;
      if (t.empty()) continue;
      bool indented = line[0] == ' ' || line[0] == '\t';
      if (!indented && t[0].kind == Token::WORD && t[0].text[0] == '%') {
        rule = nullptr;
        declaration(t, n);
        continue;
      }
      if (!indented) {
        rules_.emplace_back();
        rule = &rules_.back();
        rule->line = n;
        rule->head = trim(line);
        ruleHead(rule, t, n);
        continue;
      }
      if (rule == nullptr) {
        error(n, "an indented line belongs to no rule");
        continue;
      }
      std::string block;
      bool fromBlock = t.back().kind == Token::OPEN_BLOCK;
      if (fromBlock) {
        if (!readBlock(lines, &k, &block)) {
          error(n, "a code block is not closed by a line holding only '}'");
          return;
        }
        t.pop_back();
        if (t[0].text == "operand") {
          // one operand text per line of the block
          std::istringstream lines(block);
          for (std::string text; std::getline(lines, text);) t.push_back({Token::STRING, text});
        } else {
          t.push_back({Token::STRING, block});
        }
      }
      attribute(rule, t, n, fromBlock);
    }
  }

  // The lines of a block up to a line holding only "}", each stripped of
  // its blanks, escapes read, joined by line ends.
  bool readBlock(const std::vector<std::string> &lines, size_t *k, std::string *text) {
    bool first = true;
    for (size_t j = *k + 1; j < lines.size(); ++j) {
      std::string l = trim(lines[j]);
      if (l == "}") {
        *k = j;
        return true;
      }
      std::string out;
      for (size_t p = 0; p < l.size();) {
        char c = l[p++];
        if (c == '\\' && p < l.size()) {
          char e = l[p++];
          if (!unescape(e, l, &p, &out)) {
            error(static_cast<int>(j + 1),
                  std::string("unknown escape \\") + e + " in a code block");
            out += e;
          }
        } else {
          out += c;
        }
      }
      if (!first) *text += '\n';
      *text += out;
      first = false;
    }
    return false;
  }

  bool isNumberWord(const Token &t, int64_t *v) {
    return t.kind == Token::WORD && parseInt(t.text, v);
  }

  void declaration(const std::vector<Token> &t, int n) {
    const std::string &kw = t[0].text;
    if (kw == "%limits") {
      limits(t, n);
    } else if (kw == "%goal") {
      if (t.size() != 3 || t[2].kind != Token::WORD) {
        error(n, "%goal takes 'statement' or 'rewrite' and a nonterminal");
      } else if (t[1].text == "statement") {
        statementGoal = t[2].text;
        statementLine = n;
      } else if (t[1].text == "rewrite") {
        rewriteGoal = t[2].text;
        rewriteLine = n;
      } else {
        error(n, "unknown goal '" + t[1].text + "' (statement or rewrite)");
      }
    } else if (kw == "%nonterm") {
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].kind != Token::WORD || !isIdent(t[i].text)) {
          error(n, "a nonterminal name is a word of letters, digits and '_'");
          continue;
        }
        Nonterminal nt;
        nt.name = t[i].text;
        nt.line = n;
        int64_t v;
        if (i + 1 < t.size() && isNumberWord(t[i + 1], &v)) {
          if (v < lim_.ntFirst || v > lim_.ntLast) {
            error(n, "nonterminal number " + t[i + 1].text + " lies outside " +
                         std::to_string(lim_.ntFirst) + ".." + std::to_string(lim_.ntLast));
            v = 0;
          }
          nt.number = static_cast<uint32_t>(v);
          ++i;
        }
        if (ntByName_.count(nt.name)) {
          error(n, "nonterminal '" + nt.name + "' declared twice");
          continue;
        }
        ntByName_[nt.name] = nts_.size();
        nts_.push_back(nt);
      }
    } else if (kw == "%mode") {
      int64_t bit;
      if (t.size() != 3 || t[1].kind != Token::WORD || !isNumberWord(t[2], &bit) || bit < 0 ||
          bit > 31) {
        error(n, "%mode takes a name and a bit number 0..31");
      } else if (modes_.count(t[1].text) || modeByBit_.count(static_cast<uint32_t>(bit))) {
        error(n, "mode '" + t[1].text + "' or bit " + t[2].text + " declared twice");
      } else {
        modes_[t[1].text] = static_cast<uint32_t>(bit);
        modeByBit_[static_cast<uint32_t>(bit)] = t[1].text;
      }
    } else if (kw == "%escape") {
      escapeDecl(t, n);
    } else if (kw == "%register" || kw == "%class") {
      registerDecl(t, n, kw == "%class");
    } else {
      error(n, "unknown declaration '" + kw + "'");
    }
  }

  // %escape NAME NUMBER: a template reads E{NAME} for the escape E and
  // that number.
  void escapeDecl(const std::vector<Token> &t, int n) {
    int64_t number;
    if (t.size() != 3 || t[1].kind != Token::WORD || !isIdent(t[1].text) ||
        !isNumberWord(t[2], &number) || number < 0 || number > 0xFFFF) {
      error(n, "%escape takes a name and a number 0..65535");
    } else if (escapes_.count(t[1].text)) {
      error(n, "escape '" + t[1].text + "' declared twice");
    } else if (escapeByNumber_.count(static_cast<uint32_t>(number))) {
      error(n, "escape number " + t[2].text + " is already named '" +
                   escapeByNumber_[static_cast<uint32_t>(number)] + "'");
    } else {
      escapes_[t[1].text] = static_cast<uint32_t>(number);
      escapeByNumber_[static_cast<uint32_t>(number)] = t[1].text;
    }
  }

  static bool isIdent(const std::string &s) {
    if (s.empty() || isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
      if (!isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
  }

  void limits(const std::vector<Token> &t, int n) {
    for (size_t i = 1; i < t.size(); ++i) {
      const std::string &key = t[i].text;
      int64_t a = 0, b = 0;
      auto value = [&](int64_t *v) {
        if (i + 1 < t.size() && isNumberWord(t[i + 1], v) && *v >= 0 && *v <= 0xFFFF) {
          ++i;
          return true;
        }
        error(n, "%limits " + key + " needs a number 0..65535");
        return false;
      };
      if (key == "nonterminals") {
        if (value(&a) && value(&b)) {
          if (a > b || b > 0x7FFF) {
            error(n, "the nonterminal range is empty or beyond 32767");
          } else {
            lim_.ntFirst = static_cast<uint32_t>(a);
            lim_.ntLast = static_cast<uint32_t>(b);
          }
        }
      } else if (key == "hash") {
        if (value(&a)) lim_.hashSlots = static_cast<uint32_t>(a);
      } else if (key == "predicates") {
        if (value(&a)) {
          if (a < 1 || a > 8)
            error(n, "a pattern holds 1 to 8 predicate references");
          else
            lim_.predSlots = static_cast<uint32_t>(a);
        }
      } else if (key == "classes") {
        if (value(&a)) lim_.clbase = static_cast<uint32_t>(a);
      } else if (key == "temps") {
        if (value(&a)) lim_.tempreg = static_cast<uint32_t>(a);
      } else if (key == "allreg") {
        if (value(&a)) lim_.allreg = static_cast<uint32_t>(a);
      } else {
        error(n, "unknown limit '" + key + "'");
      }
    }
    if (lim_.clbase < 2 || lim_.clbase > 65 + 64 || lim_.tempreg <= lim_.clbase ||
        lim_.tempreg > 200 || lim_.allreg >= lim_.clbase)
      error(n, "the register numbering must have 0 < allreg < classes < temps <= 200");
  }

  // %register N NAME [= PART...] [rank R] [hidden]
  // %class N [NAME] = MEMBER...
  void registerDecl(const std::vector<Token> &t, int n, bool isClass) {
    int64_t num;
    if (t.size() < 2 || !isNumberWord(t[1], &num)) {
      error(n, t[0].text + " starts with its number");
      return;
    }
    Register r;
    r.number = static_cast<uint32_t>(num);
    r.isClass = isClass;
    r.line = n;
    size_t i = 2;
    if (i < t.size() && (t[i].kind == Token::WORD || t[i].kind == Token::STRING)) {
      if (!(t[i].kind == Token::WORD && (t[i].text == "rank" || t[i].text == "hidden"))) {
        r.name = t[i].text;
        ++i;
      }
    }
    if (!isClass && r.name.empty()) {
      error(n, "a register needs a name");
      return;
    }
    if (i < t.size() && t[i].kind == Token::PUNCT && t[i].text == "=") {
      ++i;
      while (i < t.size() &&
             !(t[i].kind == Token::WORD && (t[i].text == "rank" || t[i].text == "hidden"))) {
        if (t[i].kind == Token::PUNCT) {
          error(n, "unexpected '" + t[i].text + "' in a register list");
        } else {
          r.partNames.push_back(t[i].text);
          r.partLines.push_back(n);
        }
        ++i;
      }
      if (r.partNames.empty()) error(n, "'=' is followed by no register");
    } else if (isClass) {
      error(n, "a class lists its members after '='");
    }
    while (i < t.size()) {
      int64_t v;
      if (t[i].text == "rank" && i + 1 < t.size() && isNumberWord(t[i + 1], &v) && v >= 0 &&
          v < 128) {
        r.rank = (r.rank & 0x80) | static_cast<int32_t>(v);
        i += 2;
      } else if (t[i].text == "hidden") {
        r.rank |= 0x80;
        ++i;
      } else {
        error(n, "unexpected '" + t[i].text + "' (rank 0..127 or hidden)");
        return;
      }
    }
    bool ok = isClass ? r.number >= lim_.clbase && r.number < lim_.tempreg
                      : r.number >= 1 && r.number < lim_.clbase;
    if (!ok) {
      error(n, std::string(isClass ? "class" : "register") + " number " + std::to_string(r.number) +
                   " lies outside " +
                   (isClass ? std::to_string(lim_.clbase) + ".." + std::to_string(lim_.tempreg - 1)
                            : "1.." + std::to_string(lim_.clbase - 1)));
      return;
    }
    if (regByNumber_.count(r.number)) {
      error(n, "register or class " + std::to_string(r.number) + " declared twice");
      return;
    }
    regByNumber_[r.number] = regs_.size();
    regs_.push_back(r);
  }

  // A rule head: NT ':' OP [ '(' CHILD [',' CHILD] ')' ]  or  NT ':' SOURCE
  void ruleHead(Rule *r, const std::vector<Token> &t, int n) {
    if (t.size() < 3 || t[0].kind != Token::WORD || t[1].kind != Token::PUNCT || t[1].text != ":") {
      error(n,
            "a rule starts with 'nonterminal: operator(children)' or 'nonterminal: nonterminal'");
      return;
    }
    r->ntName = t[0].text;
    const Token &op = t[2];
    size_t i = 3;
    if (op.kind == Token::STRING) {
      r->op = opCode(op.text);
      if (r->op == 0) error(n, "unknown operator \"" + op.text + "\"");
    } else if (op.kind == Token::WORD && (op.text[0] == '@' || ntByName_.count(op.text))) {
      r->chain = true;
      r->source = op.text;
    } else if (op.kind == Token::WORD) {
      r->op = opCode(op.text);
      if (r->op == 0) {
        error(n, "'" + op.text + "' is neither an operator nor a declared nonterminal");
      }
    } else {
      error(n, "an operator or a nonterminal follows ':'");
      return;
    }
    if (i < t.size()) {
      if (r->chain) {
        error(n, "a chain rule has no children");
        return;
      }
      if (t[i].text != "(") {
        error(n, "unexpected '" + t[i].text + "' after the operator");
        return;
      }
      ++i;
      std::vector<std::string> children;
      while (i < t.size() && t[i].text != ")") {
        if (t[i].kind != Token::WORD) {
          error(n, "a child is a nonterminal, '@label' or '_'");
          return;
        }
        children.push_back(t[i].text);
        ++i;
        if (i < t.size() && t[i].text == ",") ++i;
      }
      if (i >= t.size() || i + 1 != t.size()) {
        error(n, "the children end with ')' at the end of the line");
        return;
      }
      if (children.size() > 2 || children.empty()) {
        error(n, "a rule names one or two children");
        return;
      }
      r->leftName = children[0] == "_" ? "" : children[0];
      if (children.size() == 2) r->rightName = children[1] == "_" ? "" : children[1];
      uint64_t arity = cgOpTable[r->op].attributes & 0xC;
      uint32_t operands = arity == 0x8 ? 2 : arity == 0x4 ? 1 : 0;
      if (r->op != 0 && children.size() > operands)
        error(n, std::string("operator \"") + cgOpTable[r->op].spelling + "\" has " +
                     std::to_string(operands) + " operand(s)");
    }
  }

  static uint32_t opCode(const std::string &spelling) {
    for (uint32_t i = 1; i < CG_OPTABLE_SIZE; ++i)
      if (spelling == cgOpTable[i].spelling) return i;
    return 0;
  }

  void attribute(Rule *r, const std::vector<Token> &t, int n, bool fromBlock) {
    const std::string &kw = t[0].text;
    auto words = [&](size_t from) {
      std::vector<std::string> w;
      for (size_t i = from; i < t.size(); ++i)
        if (!(t[i].kind == Token::PUNCT && t[i].text == ",")) w.push_back(t[i].text);
      return w;
    };
    if (kw == "label") {
      if (t.size() != 2 || !isIdent(t[1].text)) {
        error(n, "label takes one name");
      } else if (labels_.count(t[1].text)) {
        error(n, "label '" + t[1].text + "' given twice");
      } else {
        r->label = t[1].text;
        labels_[r->label] = static_cast<size_t>(r - rules_.data());
      }
    } else if (kw == "if") {
      for (const std::string &w : words(1)) predicate(r, w, n);
    } else if (kw == "range") {
      std::string text;
      for (size_t i = 1; i < t.size(); ++i) text += t[i].text;
      size_t dots = text.find("..");
      if (dots == std::string::npos || !parseInt(text.substr(0, dots), &r->lo) ||
          !parseInt(text.substr(dots + 2), &r->hi) || r->lo > r->hi) {
        error(n, "range takes LOW..HIGH with LOW not above HIGH");
      } else {
        r->hasRange = true;
        r->flags |= 0x10000;
      }
    } else if (kw == "mode") {
      for (const std::string &w : words(1)) {
        auto m = modes_.find(w);
        if (m == modes_.end())
          error(n, "unknown mode '" + w + "'");
        else
          r->mode |= 1u << m->second;
      }
    } else if (kw == "result" || kw == "scratch" || kw == "lreg" || kw == "rreg") {
      if (t.size() != 2) {
        error(n, kw + " takes one register, class or temporary");
        return;
      }
      uint32_t v = regRef(t[1].text, n);
      if (v == NO_REG) return;
      (kw == "result"    ? r->result
       : kw == "scratch" ? r->scratch
       : kw == "lreg"    ? r->lreg
                         : r->rreg) = v;
    } else if (kw == "clobber") {
      for (const std::string &w : words(1)) {
        uint32_t v = regRef(w, n);
        if (v == NO_REG) continue;
        if (v >= lim_.tempreg) {
          error(n, "a temporary cannot be clobbered");
          continue;
        }
        pendingClobbers_.push_back({static_cast<size_t>(r - rules_.data()), v});
      }
    } else if (kw == "kind") {
      auto k = t.size() == 2 ? kindNames().find(t[1].text) : kindNames().end();
      if (k == kindNames().end())
        error(n, "unknown kind (operand, left, right, alloc, operand4, node, none, scratch)");
      else
        r->flags = (r->flags & ~uint64_t{7}) | k->second;
    } else if (kw == "flags") {
      for (const std::string &w : words(1)) {
        auto f = flagNames().find(w);
        if (f == flagNames().end())
          error(n, "unknown flag '" + w + "'");
        else
          r->flags |= f->second;
      }
    } else if (kw == "code" || kw == "post") {
      if (t.size() != 2 || t[1].kind != Token::STRING) {
        error(n, kw + " takes one quoted text or a block");
        return;
      }
      if (kw == "code") {
        r->hasCode = true;
        r->code = t[1].text;
        r->codeLine = n;
        r->codeBlock = fromBlock;
      } else {
        r->hasPost = true;
        r->post = t[1].text;
        r->postLine = n;
        r->postBlock = fromBlock;
      }
    } else if (kw == "operand") {
      if (t.size() < 2) error(n, "operand takes one or more quoted texts");
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].kind != Token::STRING) {
          error(n, "operand texts are quoted");
          return;
        }
        r->operands.push_back(t[i].text);
      }
      r->operandLine = n;
      r->operandBlock = fromBlock;
    } else {
      error(n, "unknown rule attribute '" + kw + "'");
    }
  }

  std::vector<std::pair<size_t, uint32_t>> pendingClobbers_;

  void predicate(Rule *r, const std::string &w, int n) {
    std::string name = w;
    uint32_t ref = 0;
    if (!name.empty() && name[0] == '!') {
      ref |= 0x2000;
      name.erase(0, 1);
    }
    if (name.rfind("left.", 0) == 0) {
      ref |= 0x4000;
      name.erase(0, 5);
    } else if (name.rfind("right.", 0) == 0) {
      ref |= 0x8000;
      name.erase(0, 6);
    }
    auto p = predNum_.find(name);
    if (p == predNum_.end()) {
      error(n, "unknown predicate '" + name + "'");
      return;
    }
    if (r->npred >= lim_.predSlots) {
      error(n, "more than " + std::to_string(lim_.predSlots) + " predicates in one rule");
      return;
    }
    r->pred[r->npred++] = ref | p->second;
  }

  // A register, class or temporary: "#N", "temp", "tempN" or a name.
  uint32_t regRef(const std::string &text, int n) {
    int64_t v;
    if (text.size() > 1 && text[0] == '#' && parseInt(text.substr(1), &v)) {
      if (v >= 1 && v < lim_.tempreg + 64) return static_cast<uint32_t>(v);
      error(n, "register number " + text.substr(1) + " out of range");
      return NO_REG;
    }
    if (text == "temp") return lim_.tempreg;
    if (text.rfind("temp", 0) == 0 && parseInt(text.substr(4), &v) && v >= 1 && v <= 64)
      return lim_.tempreg + static_cast<uint32_t>(v);
    uint32_t found = NO_REG;
    int count = 0;
    for (const Register &r : regs_)
      if (r.name == text) {
        if (count++ == 0) found = r.number;
      }
    if (count == 0) {
      error(n, "unknown register or class '" + text + "'");
      return NO_REG;
    }
    if (count > 1) {
      error(n, "register name '" + text + "' is given to several registers: write #number");
      return NO_REG;
    }
    return found;
  }

  // ---------------------------------------------------------------------
  // Resolution

  uint32_t ntRef(const std::string &name, int n) {
    if (name.empty()) return 0;
    if (name[0] == '@') {
      auto l = labels_.find(name.substr(1));
      if (l == labels_.end()) {
        error(n, "unknown label '" + name.substr(1) + "'");
        return 0;
      }
      labelled_.insert(l->second);
      return lim_.ntLast + 1 + static_cast<uint32_t>(l->second + 1);
    }
    auto it = ntByName_.find(name);
    if (it == ntByName_.end()) {
      error(n, "unknown nonterminal '" + name + "'");
      return 0;
    }
    return nts_[it->second].number;
  }

  void resolve() {
    // number the nonterminals declared without a number
    std::set<uint32_t> taken;
    for (Nonterminal &nt : nts_)
      if (nt.number != 0) {
        if (!taken.insert(nt.number).second)
          error(nt.line, "nonterminal number " + std::to_string(nt.number) + " given twice");
      }
    uint32_t next = lim_.ntFirst;
    for (Nonterminal &nt : nts_) {
      if (nt.number != 0) continue;
      while (taken.count(next)) ++next;
      if (next > lim_.ntLast) {
        error(nt.line, "more nonterminals than the range " + std::to_string(lim_.ntFirst) + ".." +
                           std::to_string(lim_.ntLast) + " holds");
        return;
      }
      nt.number = next;
      taken.insert(next);
    }
    // registers: parts and masks
    for (Register &r : regs_) {
      for (size_t k = 0; k < r.partNames.size(); ++k) {
        uint32_t v = regRef(r.partNames[k], r.partLines[k]);
        if (v == NO_REG) continue;
        if (!r.isClass &&
            (v >= lim_.clbase || !regByNumber_.count(v) || regs_[regByNumber_[v]].isClass)) {
          error(r.line, "a part of a register is a declared register");
          continue;
        }
        if (r.isClass && v < lim_.tempreg && !regByNumber_.count(v)) {
          error(r.line, "class member " + std::to_string(v) + " is not declared");
          continue;
        }
        r.parts.push_back(v);
      }
    }
    if (!errors_.empty()) return;
    for (Register &r : regs_)
      if (!r.isClass && r.parts.empty() && r.number > 64)
        error(r.line, "a basic register has a number 1..64 (one bit of the mask)");
    if (!errors_.empty()) return;
    for (const Register &r : regs_) computeMask(r.number, 0);
    if (!errors_.empty()) return;
    if (!regByNumber_.count(lim_.allreg))
      error(1, "the class of all registers (" + std::to_string(lim_.allreg) + ") is not declared");
    // goals
    if (statementGoal.empty())
      error(1, "no '%goal statement' is declared");
    else if (!ntByName_.count(statementGoal))
      error(statementLine, "unknown nonterminal '" + statementGoal + "'");
    if (!rewriteGoal.empty() && !ntByName_.count(rewriteGoal))
      error(rewriteLine, "unknown nonterminal '" + rewriteGoal + "'");
    // rules
    for (Rule &r : rules_) {
      if (r.ntName.empty()) continue;
      r.nt = ntRef(r.ntName, r.line);
      if (r.chain)
        r.src = ntRef(r.source, r.line);
      else {
        r.left = ntRef(r.leftName, r.line);
        r.right = ntRef(r.rightName, r.line);
      }
      if (r.hasRange && r.npred != 0) error(r.line, "a rule has either a range or predicates");
      if (r.hasRange && !r.chain && r.op != opCode("CONST"))
        error(r.line, "a range rule matches only CONST nodes");
      if (r.operands.size() > 0xFFFF) error(r.operandLine, "too many operand texts");
    }
    for (auto &[index, reg] : pendingClobbers_) rules_[index].clobber |= regMask_[reg];
    if (!errors_.empty()) return;
    checkTemplates();
  }

  uint64_t computeMask(uint32_t number, int depth) {
    if (number >= lim_.tempreg) return 0;
    if (depth > 16) {
      error(regs_[regByNumber_[number]].line, "register parts or class members form a cycle");
      return 0;
    }
    Register &r = regs_[regByNumber_[number]];
    uint64_t m = 0;
    if (!r.isClass && r.parts.empty())
      m = uint64_t{1} << (r.number - 1);
    else
      for (uint32_t p : r.parts) m |= computeMask(p, depth + 1);
    regMask_[number] = m;
    return m;
  }

  // Every text must read as escapes the template writer understands.
  void checkTemplates() {
    uint32_t rewriteNt = rewriteGoal.empty() ? 0 : nts_[ntByName_[rewriteGoal]].number;
    for (Rule &r : rules_) {
      if (r.nt == rewriteNt && rewriteNt != 0) continue;  // rewrite texts are p-code
      if (r.hasCode) checkText(r.code, r.codeLine, r.codeBlock, true);
      if (r.hasPost) checkText(r.post, r.postLine, r.postBlock, true);
      for (size_t i = 0; i < r.operands.size(); ++i)
        checkText(r.operands[i],
                  r.operandBlock ? r.operandLine + 1 + static_cast<int>(i) : r.operandLine, false,
                  false);
    }
  }

  // Every escape of a text must parse as the code writer reads it (the
  // same walk: ";" ends a template, "~~" is a tilde, "~" before G, X or Y
  // marks the register form).  A named escape E{NAME} becomes E and the
  // declared number, so that the tables hold the form the writer reads.
  // `line` is the attribute's line; a block's text starts on the line
  // below it, one line of text for each of the block's.
  void checkText(std::string &text, int line, bool block, bool stopAtSemicolon) {
    for (size_t i = 0; i < text.size();) {
      char c = text[i];
      if (c == ';' && stopAtSemicolon) return;
      if (c == '~' && i + 1 < text.size() && strchr("~GXY", text[i + 1]) != nullptr) {
        ++i;
        if (text[i] == '~') {
          ++i;
          continue;
        }
      }
      if (!cg_isEscapeLetter(text[i])) {
        ++i;
        continue;
      }
      if (text[i] == 'E' && i + 1 < text.size() && text[i + 1] == '{' &&
          !nameEscape(&text, i, lineAt(text, i, line, block)))
        return;
      const char *p = text.c_str() + i;
      CgEscape e;
      const char *end = cg_parseEscape(p, &e);
      if (end == nullptr) {
        std::string rest(p, std::min<size_t>(strlen(p), 12));
        for (char &ch : rest)
          if (ch == '\n' || ch == '\r') ch = ' ';
        error(lineAt(text, i, line, block), "template escape '" + std::string(1, *p) +
                                                "' does not parse at \"" + rest + "\" (offset " +
                                                std::to_string(i) + ")");
        return;
      }
      i += static_cast<size_t>(end - p);
    }
  }

  static int lineAt(const std::string &text, size_t at, int line, bool block) {
    if (!block) return line;
    return line + 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  }

  // Replaces the name of the named escape at (*text)[at] ("E{NAME}") by its
  // number; false (with a message) for a malformed or undeclared name.
  bool nameEscape(std::string *text, size_t at, int line) {
    size_t close = text->find('}', at + 2);
    std::string name =
        close == std::string::npos ? std::string() : text->substr(at + 2, close - at - 2);
    if (!isIdent(name)) {
      error(line, "a named escape is E{name}, the name a word of letters, digits and '_'");
      return false;
    }
    auto e = escapes_.find(name);
    if (e == escapes_.end()) {
      error(line, "unknown escape '" + name + "'");
      return false;
    }
    text->replace(at + 1, close - at, std::to_string(e->second));
    return true;
  }

  // ---------------------------------------------------------------------
  // Reachability

  void checkReachable() {
    std::set<uint32_t> reached;
    std::vector<uint32_t> work;
    auto reach = [&](uint32_t nt) {
      if (nt != 0 && reached.insert(nt).second) work.push_back(nt);
    };
    reach(nts_[ntByName_[statementGoal]].number);
    if (!rewriteGoal.empty()) reach(nts_[ntByName_[rewriteGoal]].number);
    while (!work.empty()) {
      uint32_t nt = work.back();
      work.pop_back();
      if (nt > lim_.ntLast) {
        Rule &p = rules_[nt - lim_.ntLast - 2];
        if (!p.reached) {
          p.reached = true;
          reach(p.chain ? p.src : 0);
          reach(p.left);
          reach(p.right);
        }
        continue;
      }
      for (Rule &r : rules_) {
        if (r.nt != nt || r.reached) continue;
        r.reached = true;
        reach(r.chain ? r.src : 0);
        reach(r.left);
        reach(r.right);
      }
    }
    for (const Rule &r : rules_)
      if (!r.reached)
        error(r.line, "unreachable rule: nonterminal '" + r.ntName + "' is not needed by any goal");
    if (!errors_.empty()) return;
    checkChains();
    if (!errors_.empty()) return;
    // every nonterminal a rule needs must derive some tree
    computeDerivable();
    for (const Rule &r : rules_) {
      for (uint32_t child : {r.chain ? r.src : 0u, r.left, r.right}) {
        if (child == 0 || child > lim_.ntLast) continue;
        if (!derivesAnything(child))
          error(r.line,
                "nonterminal '" + ntName(child) + "' has no rule that derives it from a tree");
      }
    }
  }

  // The nonterminal a chain rule derives from (through a rule named by a
  // label, the source of that rule when it is a chain rule too); 0 when
  // the chain ends in a base rule.
  uint32_t chainSource(const Rule &r) {
    uint32_t src = r.src;
    if (src > lim_.ntLast) {
      const Rule &p = rules_[src - lim_.ntLast - 2];
      return p.chain && p.src <= lim_.ntLast ? p.src : 0;
    }
    return src;
  }

  // Chain rules label the same node again: a chain that comes back to its
  // own nonterminal would never end, and a node keeps at most 9 levels (a
  // base rule and 8 chain rules).
  void checkChains() {
    std::map<uint32_t, int> depth;  // longest chain above a base rule; -1 while visited
    std::map<uint32_t, int> line;
    for (const Rule &r : rules_)
      if (r.chain && !line.count(r.nt)) line[r.nt] = r.line;
    std::function<int(uint32_t)> longest = [&](uint32_t nt) -> int {
      auto d = depth.find(nt);
      if (d != depth.end()) {
        if (d->second < 0) throw nt;
        return d->second;
      }
      depth[nt] = -1;
      int best = 0;
      for (const Rule &r : rules_)
        if (r.chain && r.nt == nt) {
          uint32_t src = chainSource(r);
          int below = src != 0 ? longest(src) : 0;
          if (below + 1 > best) best = below + 1;
        }
      depth[nt] = best;
      return best;
    };
    for (const auto &[nt, at] : line) {
      try {
        if (longest(nt) > 8)
          error(at, "more than 8 chain rules stand on one another above '" + ntName(nt) + "'");
      } catch (uint32_t loop) {
        error(line.count(loop) ? line[loop] : at,
              "chain rules lead from '" + ntName(loop) + "' back to itself");
        return;
      }
    }
  }

  std::string ntName(uint32_t number) {
    for (const Nonterminal &nt : nts_)
      if (nt.number == number) return nt.name;
    return std::to_string(number);
  }

  // derivable_[op]: the nonterminals a node of that operator can reduce to.
  std::vector<std::set<uint32_t>> derivable_;

  bool chainApplies(const Rule &r, uint32_t op) {
    if (r.src > lim_.ntLast) {
      const Rule &p = rules_[r.src - lim_.ntLast - 2];
      return p.chain || p.op == op;
    }
    return derivable_[op].count(r.src) != 0;
  }

  void computeDerivable() {
    derivable_.assign(CG_OPTABLE_SIZE, {});
    for (uint32_t op = 1; op < CG_OPTABLE_SIZE; ++op) {
      for (const Rule &r : rules_)
        if (!r.chain && r.op == op) derivable_[op].insert(r.nt);
      for (bool changed = true; changed;) {
        changed = false;
        for (const Rule &r : rules_)
          if (r.chain && !derivable_[op].count(r.nt) && chainApplies(r, op)) {
            derivable_[op].insert(r.nt);
            changed = true;
          }
      }
    }
  }

  bool derivesAnything(uint32_t nt) {
    for (uint32_t op = 1; op < CG_OPTABLE_SIZE; ++op)
      if (derivable_[op].count(nt)) return true;
    return false;
  }

  // ---------------------------------------------------------------------
  // Runs and the transition hash

  void buildAutomaton() {
    if (rules_.size() > 0x7FFF) {
      error(rules_.back().line, "a hash that cannot be built: more than 32767 patterns");
      return;
    }
    candidates_.assign(1, 0);
    std::vector<uint32_t> ntNumbers;
    for (const Nonterminal &nt : nts_) ntNumbers.push_back(nt.number);
    std::sort(ntNumbers.begin(), ntNumbers.end());
    std::vector<Entry> wanted;
    for (uint32_t nt : ntNumbers) {
      for (uint32_t op = 1; op < CG_OPTABLE_SIZE; ++op) {
        if (!derivable_[op].count(nt)) continue;
        std::vector<int32_t> run;
        for (size_t k = 0; k < rules_.size(); ++k) {
          const Rule &r = rules_[k];
          if (r.nt != nt) continue;
          if (r.chain ? chainApplies(r, op) : r.op == op)
            run.push_back(static_cast<int32_t>(k + 1));
        }
        int32_t next;
        if (run.size() == 1) {
          next = -run[0];
        } else {
          next = static_cast<int32_t>(candidates_.size());
          for (size_t k = 0; k < run.size(); ++k)
            candidates_.push_back(static_cast<int16_t>(k + 1 == run.size() ? -run[k] : run[k]));
          if (candidates_.size() > 0x7FFF) {
            error(1, "a hash that cannot be built: the candidate lists exceed 32767 entries");
            return;
          }
        }
        wanted.push_back({0, static_cast<int32_t>(nt), static_cast<int32_t>(op), next});
      }
    }
    if (wanted.size() >= lim_.hashSlots) {
      error(1, "a hash that cannot be built: " + std::to_string(wanted.size()) +
                   " transitions need more than the " + std::to_string(lim_.hashSlots) +
                   " slots (one slot must stay empty)");
      return;
    }
    std::vector<bool> used(lim_.hashSlots, false);
    for (Entry e : wanted) {
      uint32_t slot = static_cast<uint32_t>(static_cast<uint32_t>(e.nt) *
                                            static_cast<uint32_t>(e.op) % lim_.hashSlots);
      while (used[slot]) slot = slot + 1 == lim_.hashSlots ? 0 : slot + 1;
      used[slot] = true;
      e.slot = slot;
      entries_.push_back(e);
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry &a, const Entry &b) { return a.slot < b.slot; });
  }

  // ---------------------------------------------------------------------
  // Rules that are never chosen

  // The rules of a run are tried in source order and the first that
  // labels the node wins, so a rule is never chosen when an earlier rule
  // of its run matches wherever it does: the same operator (or chain
  // source) and children, or "_" where it looks at a child; no predicate
  // and no constant range; no -M mode bit it does not need too; and
  // registers no narrower than its own (result, scratch and operand
  // registers, what it destroys and calls), with the same kind and the
  // same flags of register sharing.  A rule named by its label is chosen
  // where it is named, whatever its run holds.
  void findShadowed(std::vector<std::string> *warnings) {
    std::map<std::tuple<uint32_t, bool, uint32_t>, std::vector<size_t>> runs;
    for (size_t k = 0; k < rules_.size(); ++k) {
      const Rule &r = rules_[k];
      runs[{r.nt, r.chain, r.chain ? r.src : r.op}].push_back(k);
    }
    std::vector<std::pair<size_t, size_t>> found;  // (shadowed, winner)
    for (const auto &[key, run] : runs)
      for (size_t j = 1; j < run.size(); ++j)
        for (size_t i = 0; i < j && !labelled_.count(run[j]); ++i)
          if (alwaysWins(rules_[run[i]], rules_[run[j]])) {
            found.push_back({run[j], run[i]});
            break;
          }
    std::sort(found.begin(), found.end());
    for (const auto &[shadowed, winner] : found)
      warnings->push_back(in_.rulesName + ":" + std::to_string(rules_[shadowed].line) +
                          ": warning: rule never chosen: the rule at line " +
                          std::to_string(rules_[winner].line) + " comes first and always matches");
  }

  // Whether `first`, earlier in the same run, labels every node `later` does.
  bool alwaysWins(const Rule &first, const Rule &later) const {
    constexpr uint64_t KIND = 7;
    constexpr uint64_t SHARING = 0x8 | 0x20 | 0x40 | 0x80 | 0x200 | 0x400;
    constexpr uint64_t CALL = 0x10;
    if (first.npred != 0 || first.hasRange) return false;
    if (!first.chain && ((first.left != 0 && first.left != later.left) ||
                         (first.right != 0 && first.right != later.right)))
      return false;
    if ((first.mode & ~later.mode) != 0) return false;
    if ((first.clobber & ~later.clobber) != 0) return false;
    if ((first.flags & CALL) && !(later.flags & CALL)) return false;
    if ((first.flags & KIND) != (later.flags & KIND)) return false;
    if ((first.flags & SHARING) != (later.flags & SHARING)) return false;
    return noNarrower(first.result, later.result) && noNarrower(first.scratch, later.scratch) &&
           noNarrower(first.lreg, later.lreg) && noNarrower(first.rreg, later.rreg);
  }

  // Whether register or class `a` can be had wherever `b` can (0: none
  // needed, or anywhere).
  bool noNarrower(uint32_t a, uint32_t b) const {
    if (a == 0 || a == b) return true;
    if (b == 0 || a >= lim_.tempreg || b >= lim_.tempreg) return false;
    if ((regMask_[b] & ~regMask_[a]) != 0) return false;
    return holdsTemporary(a) || !holdsTemporary(b);
  }

  // Whether a class has a temporary among its members (it can always be had).
  bool holdsTemporary(uint32_t number) const {
    auto it = regByNumber_.find(number);
    if (it == regByNumber_.end() || !regs_[it->second].isClass) return false;
    for (uint32_t p : regs_[it->second].parts)
      if (p >= lim_.tempreg) return true;
    return false;
  }

  // ---------------------------------------------------------------------
  // Output

  static std::string quote(const std::string &s) {
    std::string q = "\"";
    for (unsigned char c : s) {
      if (c == '"' || c == '\\') {
        q += '\\';
        q += static_cast<char>(c);
      } else if (c == '?') {
        q += "\\?";
      } else if (c < 0x20 || c >= 0x7F) {
        char buf[8];
        snprintf(buf, sizeof buf, "\\%03o", c);
        q += buf;
      } else {
        q += static_cast<char>(c);
      }
    }
    return q + "\"";
  }

  static std::string hex(uint64_t v) {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%" PRIX64, v);
    return buf;
  }

  static std::string comment(const std::string &s) {
    std::string c;
    for (char ch : s) c += (ch == '\n' || ch == '\r' || ch == '\\') ? ' ' : ch;
    return c;
  }

  std::string write() {
    std::ostringstream o;
    std::string base = in_.rulesName.substr(in_.rulesName.find_last_of('/') + 1);
    o << "// Generated by mdgen from " << base << ": the code selector's tables. Do not edit.\n";
    o << "#include <array>\n\n#include \"cg_md.h\"\n\n";
    o << "namespace {\n\n";
    writeNonterminals(o);
    writeOperands(o);
    writePatterns(o);
    writeCandidates(o);
    writeTransitions(o);
    writeNames(o);
    writeRegisters(o);
    o << "}  // namespace\n\n";
    o << "extern const CgMachineDesc cg_md = {\n"
      << "    .patterns = patterns,\n"
      << "    .patternCount = " << rules_.size() + 1 << ",\n"
      << "    .candidates = candidates,\n"
      << "    .candidateCount = " << candidates_.size() << ",\n"
      << "    .transitions = transitions.data(),\n"
      << "    .names = names,\n"
      << "    .regs = &regs,\n"
      << "    .memberCapacity = memberCapacity,\n"
      << "};\n";
    return o.str();
  }

  void writeNonterminals(std::ostringstream &o) {
    std::vector<const Nonterminal *> sorted;
    for (const Nonterminal &nt : nts_) sorted.push_back(&nt);
    std::sort(sorted.begin(), sorted.end(),
              [](const Nonterminal *a, const Nonterminal *b) { return a->number < b->number; });
    o << "// Nonterminals:";
    int col = 0;
    for (const Nonterminal *nt : sorted) {
      if (col++ % 6 == 0) o << "\n//  ";
      o << " " << nt->number << " " << nt->name;
    }
    o << "\n\n";
  }

  void writeOperands(std::ostringstream &o) {
    for (size_t k = 0; k < rules_.size(); ++k) {
      const Rule &r = rules_[k];
      if (r.operands.empty()) continue;
      o << "const char *const operand" << k + 1 << "[] = {";
      for (size_t i = 0; i < r.operands.size(); ++i) o << (i ? ", " : "") << quote(r.operands[i]);
      o << "};\n";
    }
    o << "\n";
  }

  void writePatterns(std::ostringstream &o) {
    o << "const CgPattern patterns[] = {\n    {.mode = 0, .pred = {}, .lreg = 0, .rreg = 0, .lo = "
         "0, .hi = 0, "
         ".result = 0, .scratch = 0, .clobber = 0, .op = 0, .left = 0, .right = 0, .code = "
         "nullptr, .postTemplate = nullptr, .nOperand = 0, .operand = nullptr, .flags = 0},\n";
    for (size_t k = 0; k < rules_.size(); ++k) {
      const Rule &r = rules_[k];
      o << "    // " << k + 1 << ": line " << r.line << ": " << comment(r.head) << "\n    {";
      std::vector<std::string> f;
      f.push_back(".mode = " + hex(r.mode));
      std::string p = ".pred = {";
      for (uint32_t i = 0; i < lim_.predSlots; ++i) p += (i ? ", " : "") + hex(r.pred[i]);
      f.push_back(p + "}");
      f.push_back(".lreg = " + std::to_string(r.lreg));
      f.push_back(".rreg = " + std::to_string(r.rreg));
      f.push_back(".lo = " + std::to_string(r.lo));
      f.push_back(".hi = " + std::to_string(r.hi));
      f.push_back(".result = " + std::to_string(r.result));
      f.push_back(".scratch = " + std::to_string(r.scratch));
      f.push_back(".clobber = " + hex(r.clobber));
      f.push_back(".op = " + std::to_string(r.chain ? r.src : r.op));
      f.push_back(".left = " + std::to_string(r.left));
      f.push_back(".right = " + std::to_string(r.right));
      f.push_back(".code = " + (r.hasCode ? quote(r.code) : std::string("nullptr")));
      f.push_back(".postTemplate = " + (r.hasPost ? quote(r.post) : std::string("nullptr")));
      f.push_back(".nOperand = " + std::to_string(r.operands.size()));
      f.push_back(".operand = " + (r.operands.empty() ? std::string("nullptr")
                                                      : "operand" + std::to_string(k + 1)));
      f.push_back(".flags = " + hex(r.flags));
      for (size_t i = 0; i < f.size(); ++i) o << (i ? ", " : "") << f[i];
      o << "},\n";
    }
    o << "};\n\n";
  }

  void writeCandidates(std::ostringstream &o) {
    o << "const int16_t candidates[] = {";
    for (size_t i = 0; i < candidates_.size(); ++i) {
      if (i % 12 == 0) o << "\n   ";
      o << " " << candidates_[i] << ",";
    }
    o << "\n};\n\n";
  }

  void writeTransitions(std::ostringstream &o) {
    o << "struct Slot {\n  uint32_t slot;\n  CgTransition entry;\n};\n\n";
    o << "constexpr std::array<Slot, " << entries_.size() << "> occupied = {{";
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry &e = entries_[i];
      if (i % 4 == 0) o << "\n   ";
      o << " {" << e.slot << ", {" << e.nt << ", " << e.op << ", " << e.next << "}},";
    }
    o << "\n}};\n\n";
    o << "constexpr std::array<CgTransition, CG_HASH_SLOTS> buildTransitions() {\n"
      << "  std::array<CgTransition, CG_HASH_SLOTS> t{};\n"
      << "  for (const Slot &s : occupied) t[s.slot] = s.entry;\n"
      << "  return t;\n"
      << "}\n\n"
      << "constexpr std::array<CgTransition, CG_HASH_SLOTS> transitions = buildTransitions();\n\n";
  }

  // The first lines of a generated header: the file it comes from, what it
  // holds, its include guard and <cstdint>.
  static void headerStart(std::ostringstream &o, const std::string &source, const char *holds,
                          const char *guard) {
    o << "// Generated by mdgen from " << source.substr(source.find_last_of('/') + 1) << ": "
      << holds << ". Do not edit.\n#ifndef " << guard << "\n#define " << guard
      << "\n\n#include <cstdint>\n\n";
  }

  // The predicate numbers as the back end's code names them (KP_<name>).
  std::string writePredicateHeader() const {
    std::ostringstream o;
    headerStart(o, in_.predicatesName, "the numbers of the machine predicates", "MD_PREDICATES_H");
    o << "enum : uint32_t {\n";
    for (size_t i = 0; i < predicates_.size(); ++i)
      o << "  KP_" << predicates_[i] << " = " << i + 1 << ",\n";
    o << "};\n\n#endif\n";
    return o.str();
  }

  // The named template escapes as the back end's code names them
  // (KE_<name>), and each number's name, in the order of the numbers.
  std::string writeEscapeHeader() const {
    std::ostringstream o;
    headerStart(o, in_.rulesName, "the numbers of the named template escapes", "MD_ESCAPES_H");
    o << "enum : uint32_t {\n";
    for (const auto &[number, name] : escapeByNumber_)
      o << "  KE_" << name << " = " << number << ",\n";
    o << "};\n\n"
      << "struct MdEscapeName {\n  uint32_t number;\n  const char *name;\n};\n\n"
      << "// every named escape, by number\n"
      << "inline constexpr MdEscapeName md_escapeNames[] = {\n";
    for (const auto &[number, name] : escapeByNumber_)
      o << "    {" << number << ", " << quote(name) << "},\n";
    o << "    {0, nullptr},\n};\n\n#endif\n";
    return o.str();
  }

  // The figures of the rule source's %limits and goals that the generic
  // code selector is compiled with.
  std::string writeFigureHeader() {
    std::ostringstream o;
    uint32_t rewrite = rewriteGoal.empty() ? 0 : nts_[ntByName_[rewriteGoal]].number;
    headerStart(o, in_.rulesName, "the figures of the machine description", "CG_MDBUILD_H");
    o << "constexpr uint32_t CG_PATTERN_PREDICATES = " << lim_.predSlots
      << ";  // predicate references per pattern\n"
      << "constexpr uint32_t CG_NT_FIRST = " << lim_.ntFirst << ";  // the lowest nonterminal\n"
      << "constexpr uint32_t CG_NT_LAST = " << lim_.ntLast
      << ";  // above: a reference to pattern (value - " << lim_.ntLast + 1 << ")\n"
      << "constexpr uint32_t CG_GOAL_STATEMENT = " << nts_[ntByName_[statementGoal]].number
      << ";  // the goal of statement trees\n"
      << "constexpr uint32_t CG_GOAL_REWRITE = " << rewrite
      << ";  // the goal of the rewrite rules (0: none)\n"
      << "constexpr uint32_t CG_HASH_SLOTS = " << lim_.hashSlots
      << ";  // slots of the transition hash\n"
      << "constexpr uint32_t CG_PREDICATE_COUNT = " << predicates_.size()
      << ";  // predicates 1 .. " << predicates_.size() << "\n\n"
      << "constexpr uint32_t CG_ALLREG = " << lim_.allreg << ";  // the class of all registers\n"
      << "constexpr uint32_t CG_CLBASE = " << lim_.clbase << ";  // the first composite class\n"
      << "constexpr uint32_t CG_MAXREG = " << lim_.tempreg
      << ";  // registers and classes lie below\n"
      << "constexpr uint32_t CG_TEMPREG = " << lim_.tempreg << ";  // the first temporary\n"
      << "\n#endif\n";
    return o.str();
  }

  void writeNames(std::ostringstream &o) {
    o << "const char *const names[] = {\n    \"\",";
    for (size_t i = 0; i < predicates_.size(); ++i) {
      if (i % 6 == 0) o << "\n   ";
      o << " " << quote(predicates_[i]) << ",";
    }
    o << "\n    // the mode bits 0 .. 31";
    for (uint32_t bit = 0; bit < 32; ++bit) {
      if (bit % 8 == 0) o << "\n   ";
      auto m = modeByBit_.find(bit);
      o << " " << (m == modeByBit_.end() ? std::string("nullptr") : quote(m->second)) << ",";
    }
    o << "\n};\n\n";
  }

  void writeRegisters(std::ostringstream &o) {
    uint32_t maxreg = lim_.tempreg;
    for (const Register &r : regs_) {
      if (r.parts.empty()) continue;
      if (r.isClass) {
        o << "uint32_t members" << r.number << "[] = {";
        for (uint32_t p : r.parts) o << p << ", ";
        o << "0};\n";
      } else {
        o << "const uint32_t parts" << r.number << "[] = {";
        for (size_t i = 0; i < r.parts.size(); ++i) o << (i ? ", " : "") << r.parts[i];
        o << "};\n";
      }
    }
    o << "\nCgRegDesc regs = {\n    .groups = 1,\n    .group = {" << hex(regMask_[lim_.allreg])
      << ", 0},\n    .mask = {";
    for (uint32_t n = 0; n < maxreg; ++n) {
      if (n % 4 == 0) o << "\n       ";
      o << " " << hex(regMask_[n]) << ",";
    }
    o << "\n    },\n    .members = {";
    for (uint32_t c = lim_.clbase; c < maxreg; ++c) {
      auto it = regByNumber_.find(c);
      bool has = it != regByNumber_.end() && !regs_[it->second].parts.empty();
      o << (c == lim_.clbase ? "" : ", ") << (has ? "members" + std::to_string(c) : "nullptr");
    }
    o << "},\n    .width = {";
    for (uint32_t n = 0; n < maxreg; ++n) {
      auto it = regByNumber_.find(n);
      uint32_t w = it != regByNumber_.end() && !regs_[it->second].isClass
                       ? static_cast<uint32_t>(regs_[it->second].parts.size())
                       : 0;
      o << (n ? ", " : "") << w;
    }
    o << "},\n    .rank = {";
    for (uint32_t n = 0; n < maxreg; ++n) {
      auto it = regByNumber_.find(n);
      o << (n ? ", " : "") << (it != regByNumber_.end() ? regs_[it->second].rank : 0);
    }
    o << "},\n    .name = {";
    for (uint32_t n = 0; n < maxreg; ++n) {
      if (n % 8 == 0) o << "\n       ";
      auto it = regByNumber_.find(n);
      bool named = it != regByNumber_.end() && !regs_[it->second].isClass;
      o << " " << (named ? quote(regs_[it->second].name) : std::string("nullptr")) << ",";
    }
    o << "\n    },\n    .parts = {";
    for (uint32_t n = 0; n < maxreg; ++n) {
      if (n % 8 == 0) o << "\n       ";
      auto it = regByNumber_.find(n);
      bool has = it != regByNumber_.end() && !regs_[it->second].isClass &&
                 !regs_[it->second].parts.empty();
      o << " " << (has ? "parts" + std::to_string(n) : std::string("nullptr")) << ",";
    }
    o << "\n    },\n};\n\n";
    o << "const uint32_t memberCapacity[] = {";
    for (uint32_t c = lim_.clbase; c < maxreg; ++c) {
      auto it = regByNumber_.find(c);
      size_t count = it != regByNumber_.end() ? regs_[it->second].parts.size() : 0;
      o << (c == lim_.clbase ? "" : ", ") << (count ? count + 1 : 0);
    }
    o << "};\n\n";
  }
};

}  // namespace

bool mdgen_generate(const MdgenInput &in, std::string *output, std::vector<std::string> *errors,
                    MdgenHeaders *headers, std::vector<std::string> *warnings) {
  Generator g(in);
  return g.run(output, errors, headers, warnings);
}
