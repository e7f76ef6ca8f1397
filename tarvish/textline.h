// textline: reading text lines of any length for the text-format readers.
#ifndef ZV_TARVISH_TEXTLINE_H
#define ZV_TARVISH_TEXTLINE_H

#include <cstdio>
#include <string>

// Reads the next line into `line` without its line end ("\n", and a "\r"
// before it).  False at the end of the stream when nothing was read.
// `ended` (when given) tells whether the line had a "\n".
bool read_text_line(FILE *in, std::string &line, bool *ended = nullptr);

// Drops trailing blanks and the characters 9 to 13.
void trim_line_end(std::string &line);

#endif
