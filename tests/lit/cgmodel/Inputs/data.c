/* The other module: the definitions of the globals main.c declares. */
struct reading {
  unsigned char channel;
  int value;
  const char *label;
};
int total = 5;
struct reading last = { 2, 100, "ple" };
const char banner[] = "v1";
int unusedZero = 0;

int add(int a, char b) {
  static int calls;
  calls++;
  return a + b;
}
