/* A program whose result differs between the host and KOR18: the width of
   int.
RESULT: r
*/
#include "stop.h"
volatile unsigned char r;
int main(void)
{
    r = sizeof(int);
    STOP();
}
