/* Two sibling blocks of a switch whose closing braces hold no code of
   their own (each ends in a break), and a block nested in the second. */
volatile unsigned char sel;
unsigned char out;

static void pick(unsigned char c) {
  switch (c) {
    case 1: {
      unsigned char a = sel;
      out = (unsigned char)(a + 1);
      break;
    }
    case 2: {
      unsigned char b = sel;
      if (b) {
        unsigned char d = (unsigned char)(b << 1);
        out = d;
      }
      break;
    }
    default:
      out = 0;
      break;
  }
}

int main(void) {
  pick(sel);
  pick(2);
  return 0;
}
