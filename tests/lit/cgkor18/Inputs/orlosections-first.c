/* The first of two files: a udata section stays current to its end; a
   near object belongs to no section without the access attribute. */
#pragma udata gpr = 0x200
unsigned char first;
near unsigned char quick;
