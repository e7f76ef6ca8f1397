// lppwrite: writes a p-code library for the end-to-end tests, in the
// librarian's format with the shared scrambling of p-code bodies.
//
//   lppwrite out.lpp module[=name,name...][+name,name...] ...
//
// Each module is a file; its base name is the module's name, the names
// after "=" are those its directory entry lists as defined, the names after
// "+" those it lists as referenced.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cgmodel_harness.h"

namespace {

std::vector<std::string> names(const std::string &list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string n; std::getline(in, n, ',');)
    if (!n.empty()) out.push_back(n);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: lppwrite out.lpp module[=defined,...][+referenced,...] ...\n");
    return 2;
  }
  std::vector<CgTestModule> modules;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    size_t plus = arg.find('+'), eq = arg.find('=');
    std::string file = arg.substr(0, std::min(plus, eq));
    CgTestModule m;
    m.name = file.substr(file.find_last_of('/') + 1);
    if (eq != std::string::npos)
      m.defines = names(arg.substr(eq + 1, plus > eq ? plus - eq - 1 : std::string::npos));
    if (plus != std::string::npos)
      m.references = names(arg.substr(plus + 1, eq > plus ? eq - plus - 1 : std::string::npos));
    std::ifstream body(file, std::ios::binary);
    if (!body) {
      fprintf(stderr, "lppwrite: cannot read %s\n", file.c_str());
      return 1;
    }
    std::stringstream text;
    text << body.rdbuf();
    m.body = text.str();
    modules.push_back(m);
  }
  cgtest_writeLibrary(argv[1], modules);
  return 0;
}
