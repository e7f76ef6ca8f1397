// The linker's symbol file, read for the global symbols' values.
//
// Two forms exist.  The plain form has one "VALUE NAME" line per symbol.
// The extended form has "NAME VALUE [ADJUST] [CLASS SPACE]" lines, then a
// "%segments" section (with class and space) and a "%locals" section with
// the module-local symbols; only the lines before the first section are
// read, as the global symbols are all there.  "NAME reg N" and "NAME stk N"
// lines name registers and stack offsets, not addresses, and are left out.
// A name that appears twice keeps its first value.
#include "kor18sim.h"

#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> tokens(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

bool parseHex(const std::string &t, uint32_t &value) {
  if (t.empty() || t.size() > 8) return false;
  uint32_t v = 0;
  for (char c : t) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (d < 0) return false;
    v = v << 4 | uint32_t(d);
  }
  value = v;
  return true;
}

}  // namespace

void sim_parseSymbols(const std::string &text, std::map<std::string, uint32_t> &symbols) {
  const bool extended = text.rfind("%segments", 0) == 0 || text.rfind("%locals", 0) == 0 ||
                        text.find("\n%segments") != std::string::npos ||
                        text.find("\n%locals") != std::string::npos;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind('%', 0) == 0) break;
    std::vector<std::string> t = tokens(line);
    if (t.size() < 2) continue;
    const std::string &name = extended ? t[0] : t[1];
    const std::string &value = extended ? t[1] : t[0];
    uint32_t v;
    if (!parseHex(value, v)) continue;  // also "reg" and "stk" lines
    symbols.emplace(name, v);
  }
}

bool sim_readSymbols(const std::string &path, std::map<std::string, uint32_t> &symbols,
                     std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  sim_parseSymbols(text.str(), symbols);
  return true;
}
