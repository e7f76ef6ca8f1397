/* Copies msg's first eight characters, without its newline, and sums f's results. */
unsigned char buf[8];
long acc;
static const char msg[] = "hi\"there\n";
int f(int a, int b) { return a * b + buf[a & 7]; }
void main(void)
{
	unsigned char i;
	for (i = 0; i < 8; i++) {
		buf[i] = msg[i];
		acc += f(i, 3);
	}
}
