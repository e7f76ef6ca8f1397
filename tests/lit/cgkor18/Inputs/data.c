/* Reads and writes initialised, zeroed, const and fixed-address objects; g ends as 30, zc as 2 and
   arr[3] as 5. */
unsigned char h = 5;
int w = 0x1234;
unsigned char arr[4] = {1, 2, 3};
long big = 0x11223344;
const unsigned char table[5] = {10, 20, 30, 40, 50};
unsigned char zc;
unsigned char zarr[3];
unsigned char g;
volatile unsigned char port @ 0x1F0;
int main(void) {
  g = table[2];
  zc += 2;
  if (arr[0] == 9) zarr[1] = 1;
  arr[3] = h;
  port = 0x77;
  return 0;
}
