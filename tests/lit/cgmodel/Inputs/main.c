/* One module of a program of two files and a library: it declares the
   globals that data.c defines and calls a function of each. */
struct reading {
  unsigned char channel;
  int value;
  const char *label;
};
enum state { IDLE, BUSY = 4, FAILED };
extern int total;
extern struct reading last;
extern const char banner[];
int add(int a, char b);
long scale(long v);
const char *status = "ok";
static enum state mode;

void main(void) {
  int i;
  mode = BUSY;
  for (i = 0; i < 8; i++) total = add(total, (char)i);
  last.value = (int)scale(total);
  last.label = "sample";
  if (banner[0] == 0) mode = FAILED;
}
