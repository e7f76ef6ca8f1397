/* A small program: a global, a called function and one nothing calls. */
int total;
int add(int a, int b) { return a + b; }
int unused(int x) { return x + 1; }
void main(void) { total = add(total, 3); }
