

/*
 * Declares pointers with sixteen and seventeen levels of indirection.
 */
# 1 "indirection.c"
int ****************sixteen;
int *****************seventeen;
