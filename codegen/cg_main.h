// cg_main: the entry of a code generator program; each build's main()
// hands its arguments to it.
#ifndef CG_MAIN_H
#define CG_MAIN_H

// Runs the code generator over its arguments and ends the process with
// its status.
[[noreturn]] void cg_main(int argc, char **argv);

#endif
