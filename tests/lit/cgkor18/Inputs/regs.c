/* Writes one byte to each of two registers declared at fixed addresses. */
extern volatile unsigned char PRODL @ 0x3FF3;
extern volatile unsigned char PRODH @ 0x3FF4;
int main(void) { PRODL = 7; PRODH = 0xA5; return 0; }
