/*
 * Includes itself without a guard, so only the preprocessor's nesting limit ends the recursion.
 */
#include "self.h"
x
