/* Brackets the self-including header with tokens that show where output resumes. */
before
#include "self.h"
after
