/* A library module that nothing needs. */
int unused(int x) { return x + 1; }
