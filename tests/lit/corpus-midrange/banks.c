/* Objects spread over the banks of the device: enough data that the later
   objects go to other banks than the first, each read and written by name
   with its bank selected (on the 16F2A08: the 16F84A has too little RAM).
RUN: %runc-2a08 %s
RESULT: first last sum
*/
#include <stdint.h>

volatile uint8_t first;
volatile uint8_t fill1[40];
volatile uint8_t fill2[40];
volatile uint8_t last;
volatile uint16_t sum;

int main(void) {
  uint8_t i;
  first = 1;
  for (i = 0; i < 40; i++) {
    fill1[i] = i;
    fill2[i] = 2 * i;
  }
  for (i = 0; i < 40; i++) sum += fill1[i] + fill2[i];
  last = first + 1;
  return 0;
}
