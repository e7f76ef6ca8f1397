/* Reads 3 and 8 through pointers initialised into two arrays, then nulls both. */
unsigned char buf[4] = {1, 2, 3, 4};
unsigned char *p = &buf[2];
const unsigned char tab[3] = {7, 8, 9};
const unsigned char *q = &tab[1];
unsigned char out, out2;
int main(void) { out = *p; out2 = *q; p = 0; q = 0; return 0; }
