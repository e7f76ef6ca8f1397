/* language_support.h: included ahead of every C source the compiler driver
   preprocesses.  It holds no declarations of its own. */
