/* Initialises bit-fields nested and alone; 9 cut to three bits leaves 1. */
struct flags { unsigned a : 3; unsigned b : 5; };
struct rec { unsigned char k; struct flags f; int n; };
struct rec r = { 7, { 5, 1 }, 300 };
struct flags big = { 9, 2 };
unsigned char out;
int main(void) { out = r.k; r.k = 2; return 0; }
