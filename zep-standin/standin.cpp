// The ZEP family's compiler driver zep-gcc and archiver zep-ar are outside
// programs that zv8-cc and zv8-ar start for ZEP devices and libraries.  This
// tool chain does not build for the ZEP family, so the installation holds
// these stand-ins in their place: whatever they are asked, they say so on
// standard error and end with status 1, and the front ends pass that status
// on.  Built once as each program: ZEP_TOOL names it, ZEP_WORK what it
// would do.
#include <cstdio>

#if !defined(ZEP_TOOL) || !defined(ZEP_WORK)
#error "ZEP_TOOL and ZEP_WORK name the program this build stands in for"
#endif

int main() {
  fprintf(stderr,
          "%s: ZEP %s is not part of this tool chain; this %s is a stand-in that builds "
          "nothing (install the ZEP family's own tools for ZEP devices)\n",
          ZEP_TOOL, ZEP_WORK, ZEP_TOOL);
  return 1;
}
