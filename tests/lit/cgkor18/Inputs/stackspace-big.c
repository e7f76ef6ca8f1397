/* A frame larger than the common RAM. */
volatile unsigned char g[60];
volatile unsigned char out;

static unsigned char fill(unsigned char k)
{
    unsigned char buf[150];
    unsigned char i, s = 0;
    for (i = 0; i < 150; i++)
        buf[i] = i + k;
    for (i = 0; i < 150; i++)
        s += buf[i];
    return s;
}

int main(void)
{
    out = fill(g[3]);
    return 0;
}
