// lklisting: the final listings.
//
// The assembler cannot know final addresses and values when it lists a
// module, so it writes a relocatable listing (a file of object records:
// LR_TEXT listing text, LR_RELOC open fields with their expressions,
// COND_EXPR) and names it, with the listing to write, in the module's
// LISTRELOC record.  In pass 2 the linker fills each open field with its
// final value in hexadecimal and writes the finished listing.
//
// The names in the record come from a data file, so only their last path
// component is used, in the directory of the object or library being
// read: a module cannot make the linker create or truncate a file
// elsewhere.  A name without a usable last component gets warning 3083 and
// no listing.
#ifndef ZV_LKLISTING_H
#define ZV_LKLISTING_H

#include <string>

// The LISTRELOC handler of pass 2.
void listreloc_record();

// The path a LISTRELOC name stands for: its last component in the
// directory of the input `inputName`; false when the component is empty,
// "." or "..".
bool listing_path(const std::string &inputName, const std::string &name, std::string &path);

#endif
