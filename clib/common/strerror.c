/* strerror: the text of an error number. */
#include <errno.h>
#include <string.h>

char *strerror(int errnum) {
  switch (errnum) {
    case 0:
      return (char *)"no error";
    case EDOM:
      return (char *)"argument outside the domain of the function";
    case ERANGE:
      return (char *)"result out of range";
    default:
      return (char *)"unknown error";
  }
}
