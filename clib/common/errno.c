/* errno: the error number the library functions set. */
#include <errno.h>

int errno;
