/* compiler_support.c: the support module of the enhanced mid-range cores,
   compiled into every program for them.  It holds what the code generator
   of these cores expects the run-time to define beside the libraries; the
   cores need nothing of it yet, so the module declares only the type that
   names its content. */
typedef unsigned char __compiler_support_t;
