// machine_types: shared parts of the family descriptors.
#include "machine_types.h"

#include <cctype>
#include <cstring>

// Tests device names and sizes type chains for the family descriptors. The name is upper-cased
// before the search but the fragments are not, so they must be in upper case, and their list must
// end with a null pointer. A chain is walked from its last element inward until one with a size of
// its own ends it.
bool machine_name_has_fragment(const char *processor, const char *const *fragments) {
  if (!processor) return false;
  std::string name(processor);
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (; *fragments; ++fragments)
    if (name.find(*fragments) != std::string::npos) return true;
  return false;
}

uint64_t machine_type_size(const std::vector<MachTypeElem> &type,
                           uint64_t (*pointerSize)(const MachTypeElem *below)) {
  uint64_t factor = 1;
  for (size_t i = type.size(); i-- > 0;) {
    const MachTypeElem &e = type[i];
    switch (e.cls) {
      case TY_BASIC:
      case TY_ENUM:
      case TY_STRUCT:
        return factor * e.value;
      case TY_POINTER:
        return factor * pointerSize(i > 0 ? &type[i - 1] : nullptr);
      case TY_ARRAY:
        // For {basic 2, array 4, array 3} the factor goes 3, then 12, and the basic element
        // returns 24.
        factor *= e.value;
        break;
      default:
        return 0;  // function, qualifier at the top or under an array
    }
  }
  return 0;
}
