// Runs the parser over source texts inside a unit test: the message lines
// are collected instead of printed, and the p-code file comes back as text.
#ifndef VEM_UNIT_RUNNER_H
#define VEM_UNIT_RUNNER_H

#include <string>
#include <vector>

// Puts messages, settings, options, qualifiers, attributes, sections, the
// p-code streams, the lexer, the unit driver, the symbol table and the
// expression store back to their state at program start, and starts
// collecting message lines.
void vemtest_resetParser(void);

// Restores the message output and closes the p-code temporaries.
void vemtest_endParser(void);

// Parses `source` as one translation unit named `file` and returns the
// p-code file.  When `before_unit` is given it runs after the header line
// is written and before the first declaration is read.
std::string vemtest_runUnit(const std::string &source, const char *file,
                            void (*before_unit)(void) = nullptr);

// The message lines collected since the last reset or clear, and their
// numbers in order (0 for a line without a number).
std::vector<std::string> &vemtest_messages(void);
std::vector<int> vemtest_numbers(void);

#endif
