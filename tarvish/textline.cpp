// textline: text lines of any length.
#include "textline.h"

// Reads lines character by character into a growing string; an empty line gives true, the end of
// the stream false.
bool read_text_line(FILE *in, std::string &line, bool *ended) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(in)) != EOF) {
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (ended) *ended = true;
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  if (ended) *ended = false;
  return any;
}

void trim_line_end(std::string &line) {
  // The emptiness test must come before back(), as an all-blank line is emptied.
  while (!line.empty() && (line.back() == ' ' || (line.back() >= 9 && line.back() <= 13)))
    line.pop_back();
}
