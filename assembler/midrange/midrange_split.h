// midrange_split: page splitting of code psects.
//
// On a device with more than one program page a jump or call reaches only
// its own page unless page selections precede it.  Every code psect longer
// than the usable page length is cut into pieces that the linker can place
// in one page each ("<name>_split_<n>"), at returns and jumps where as few
// jumps as possible cross the cut; far jumps to one target then share one
// jump with page selections.
#ifndef ZV_MIDRANGE_SPLIT_H
#define ZV_MIDRANGE_SPLIT_H

struct AsmSymbol;

// Whether a psect may be cut: split=1, or, without split=, a psect of class
// "CODE" that is neither overlaid, absolute nor a note psect, has no
// alignment and has merge set.
bool split_candidate(const AsmSymbol *psect);

// Sizes every psect and cuts those that are longer than a page.
void page_split();

#endif
