/* A switch on signed characters, a small state machine counting words,
   digits and other characters of a text held in an array.
RUN: %runc %s
RESULT: words digits others
*/
#include <stdint.h>
#include "Inputs/stop.h"

char text[24];
volatile uint8_t words, digits, others;

int main(void)
{
    uint8_t i, inword;
    text[0] = 'a'; text[1] = 'b'; text[2] = ' '; text[3] = '1';
    text[4] = '2'; text[5] = ' '; text[6] = ' '; text[7] = 'x';
    text[8] = '-'; text[9] = 'y'; text[10] = '9'; text[11] = ' ';
    text[12] = 'z'; text[13] = 0;
    words = digits = others = 0;
    inword = 0;
    for (i = 0; text[i] != 0; i++) {
        switch (text[i]) {
        case ' ':
            inword = 0;
            break;
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            digits++;
            /* falls through */
        default:
            if (!inword)
                words++;
            inword = 1;
            if (text[i] == '-')
                others++;
            break;
        }
    }
    STOP();
}
