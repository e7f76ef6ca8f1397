/* A pointer with seven targets (the six objects and the null pointer), a
   function with a pointer parameter, and two functions called only from
   main. */
int a, b, c, d, e, f;
int *p;
void sel(int n) {
  if (n == 0) p = &a;
  else if (n == 1) p = &b;
  else if (n == 2) p = &c;
  else if (n == 3) p = &d;
  else if (n == 4) p = &e;
  else p = &f;
}
int get(int *q) { return *q; }
int main(void) {
  sel(3);
  return get(p);
}
