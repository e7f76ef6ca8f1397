/* __flp_kor18_data.c: the data of the function-level profiler on the
   KOR18 cores, compiled into every program built with --runtime=+flp.
   Its two bytes, the debugger's pacing count and the profiler's W save,
   lie at fixed addresses that the code generator reserves in its module
   trailer (below the temporaries); the module names them for C code. */
extern volatile unsigned char __DCDelay;
extern volatile unsigned char __flp_WREG_temp;
