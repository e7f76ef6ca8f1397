// kor18_inline: askor18's part of inline expansion (inlining.h).
#ifndef ZV_KOR18_INLINE_H
#define ZV_KOR18_INLINE_H

// Fills the shared expansion's target record (asm_inline.target).
void kor18_setInlineTarget();

// The expansion of the optimisation stage over every psect; the inlined
// bodies that nothing else reaches leave the code-psect list.
void kor18_inline();

#endif
