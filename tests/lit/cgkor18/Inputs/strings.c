/* Both reads give 'i', since the second string equals the end of the first. */
const char *msg = "hi";
const char *tail = "i";
const unsigned char romtab[2] @ 0x9000 = {1, 2};
char c;
char d;
int main(void) { c = msg[1]; d = tail[0]; return 0; }
