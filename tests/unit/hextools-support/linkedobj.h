// linkedobj: linked objects written from a line-by-line text form, for the
// tests of objhexer (the linker's own output stands in for nothing here).
//
//   ident [big]                    IDENT; "big" declares big-endian orders
//   psect NAME FLAGS               PSECT
//   text ADDRESS PSECT [BYTES]     TEXT; bytes as hexadecimal pairs
//   fill ADDRESS PSECT COUNT BYTE  TEXT records of COUNT copies of BYTE
//   sym VALUE FLAGS PSECT NAME     SYM entry ("-" for an empty psect)
//   xsym VALUE FLAGS SEL PSECT NAME
//   reloc OFFSET TYPE NAME         RELOC entry
//   segment LENGTH LOAD SEL LINK NAME
//   start ADDRESS [PSECT]          START
//   segstart ADDRESS               SEGSTART
//   end                            END
//   raw BYTES                      bytes as they stand (broken objects)
// Numbers are hexadecimal; "#" starts a comment.
#ifndef TESTS_LINKEDOBJ_H
#define TESTS_LINKEDOBJ_H

#include <cstdint>
#include <string>
#include <vector>

// False with a message in `error` for a line that cannot be read.
bool linked_build(const std::string &text, std::vector<uint8_t> &bytes, std::string &error);

#endif
