// zv-ccov: a stand-in for the outside code-coverage analyser.  The code
// generator writes its functions' basic blocks to an exchange document
// and runs "zv-ccov EXCHANGE -o ANSWER"; the analyser answers which
// blocks carry a probe and which blocks each probe covers.  This stand-in
// gives every block a probe of its own that covers only itself: the
// answer holds, per function, one element per block whose text is the
// block's index.
//
// Exit status: 0 on success; 1 for a wrong command line, an unreadable
// exchange document or an answer that cannot be written.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "uxml2.h"
#include "vector.h"

namespace {

int usage(void) {
  fprintf(stderr, "usage: zv-ccov EXCHANGE -o ANSWER\n");
  return 1;
}

const char *attribute(const uxml_element *e, const char *name) {
  uxml_attribute *a = uxml_findAttribute(e, name);
  return a != nullptr ? uxml_attrValue(a) : nullptr;
}

// The answer for one "fn" element of the exchange document.
uxml_element *answerFor(const uxml_element *fn) {
  uxml_element *out = uxml_newElement("fn");
  uxml_attribute *name = uxml_newAttribute("name");
  uxml_setAttrValue(name, attribute(fn, "name"));
  uxml_addAttribute(out, name);
  std::set<std::string> seen;  // a one-block function lists its block twice
  vector *blocks = uxml_children(fn);
  for (uint32_t i = 0; i < vec_size(blocks); ++i) {
    auto *bb = static_cast<uxml_element *>(vec_elementAt(blocks, i));
    if (strcmp(uxml_name(bb), "bb") != 0) continue;
    vector *parts = uxml_children(bb);
    for (uint32_t j = 0; j < vec_size(parts); ++j) {
      auto *idx = static_cast<uxml_element *>(vec_elementAt(parts, j));
      const char *text = uxml_text(idx);
      if (strcmp(uxml_name(idx), "idx") != 0 || text == nullptr || !seen.insert(text).second)
        continue;
      uxml_element *probe = uxml_newElement("probe");
      uxml_setText(probe, text);
      uxml_addChild(out, probe);
    }
    vec_destroy(parts);
  }
  vec_destroy(blocks);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 || strcmp(argv[2], "-o") != 0) return usage();
  FILE *in = fopen(argv[1], "r");
  if (in == nullptr) {
    fprintf(stderr, "zv-ccov: cannot read %s\n", argv[1]);
    return 1;
  }
  uxml_element *exchange = uxml_read(in);
  fclose(in);
  if (exchange == nullptr) {
    fprintf(stderr, "zv-ccov: %s is not an exchange document\n", argv[1]);
    return 1;
  }
  uxml_element *answer = uxml_newElement("zvccov");
  vector *fns = uxml_children(exchange);
  for (uint32_t i = 0; i < vec_size(fns); ++i) {
    auto *fn = static_cast<uxml_element *>(vec_elementAt(fns, i));
    if (strcmp(uxml_name(fn), "fn") == 0 && attribute(fn, "name") != nullptr)
      uxml_addChild(answer, answerFor(fn));
  }
  vec_destroy(fns);
  FILE *out = fopen(argv[3], "w");
  bool ok = out != nullptr && uxml_write(answer, out);
  if (out != nullptr && fclose(out) != 0) ok = false;
  uxml_freeDocument(answer);
  uxml_freeDocument(exchange);
  if (!ok) {
    fprintf(stderr, "zv-ccov: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
