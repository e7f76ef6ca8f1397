struct flags { unsigned char ready : 1; unsigned char mode : 3; int count; };
enum colour { red, green = 5 };
volatile unsigned char port @ 0x80;
enum colour paint;
struct flags status;
int total;

int add(int a, int b) {
  struct flags f;
  int sum = a + b;
  f.count = sum;
  {
    int twice = f.count * 2;
    total = twice;
  }
  return sum;
}

void main(void) {
  asm("nop");
  paint = green;
  status.count = total;
  port = add(2, 3) + paint + status.count;
}

/* A bit object nothing reads: written for the outside world. */
volatile bit armed;
