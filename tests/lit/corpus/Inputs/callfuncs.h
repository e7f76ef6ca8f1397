/* Small functions whose results the call-expression programs combine:
   bytes, a shift count of 0 to 3, and a word. */
static uint8_t f(uint8_t x) { return x * 7 + 1; }

static uint8_t g(uint8_t x) { return x ^ 0x5a; }

/* a count of 0 to 3 */
static uint8_t low2(uint8_t x) { return x & 3; }

static uint16_t fw(uint16_t x) { return x * 3 + 1; }
