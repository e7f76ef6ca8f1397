// midrange_lang: the baseline and mid-range assembly language as far as the
// shared parts read it: token numbers, keyword tables, the points where its
// lexer and grammar differ from the KOR18 language, and its instruction
// statements (midrange_grammar).
#ifndef ZV_MIDRANGE_LANG_H
#define ZV_MIDRANGE_LANG_H

#include "asmlang.h"

extern const AsmLanguage midrange_language;

// Fills asm_target with the mid-range assembler's label token, line-marker
// flags, leave-alone mask and language.
void midrange_setTarget();

#endif
