/* Every comparison of signed and unsigned 8- and 16-bit values, variable
   against variable and variable against constant, on values at and around
   the edges of each type: one function per type, made by one macro, fills
   a table of result bits for every pair and for every value against the
   constants.
RUN: %runc %s
RESULT: u8vv u8vk s8vv s8vk u16vv u16vk s16vv s16vk
*/
#include <stdint.h>
#include "Inputs/stop.h"

#define COMPARE(name, type, v0, v1, v2, v3, v4, v5, k1, k2, k3)              \
    type name##v[6];                                                         \
    volatile uint8_t name##vv[6 * 6];                                        \
    volatile uint8_t name##vk[6];                                            \
    static void name##compare(void)                                          \
    {                                                                        \
        uint8_t i, j, k;                                                     \
        name##v[0] = v0;                                                     \
        name##v[1] = v1;                                                     \
        name##v[2] = v2;                                                     \
        name##v[3] = v3;                                                     \
        name##v[4] = v4;                                                     \
        name##v[5] = v5;                                                     \
        k = 0;                                                               \
        for (i = 0; i < 6; i++)                                              \
            for (j = 0; j < 6; j++) {                                        \
                type a = name##v[i], b = name##v[j];                         \
                name##vv[k++] = (a == b) | (a != b) << 1 | (a < b) << 2 |    \
                                (a <= b) << 3 | (a > b) << 4 | (a >= b) << 5; \
            }                                                                \
        for (i = 0; i < 6; i++) {                                            \
            type a = name##v[i];                                             \
            name##vk[i] = (a == k1) | (a != k2) << 1 | (a < k3) << 2 |       \
                          (a <= k1) << 3 | (a > k2) << 4 | (a >= k3) << 5 |  \
                          (a < 0) << 6 | (a > 0) << 7;                       \
        }                                                                    \
    }

COMPARE(u8, uint8_t, 0, 1, 127, 128, 200, 255, 7, 128, 255)
COMPARE(s8, int8_t, -128, -1, 0, 1, 100, 127, -5, 0, 127)
COMPARE(u16, uint16_t, 0, 1, 255, 256, 32768, 65535, 255, 32768, 1000)
COMPARE(s16, int16_t, -32768, -256, -1, 0, 255, 32767, -1, 0, 256)

int main(void)
{
    u8compare();
    s8compare();
    u16compare();
    s16compare();
    STOP();
}
