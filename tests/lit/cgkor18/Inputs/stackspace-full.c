/* Globals that alone would fill the common RAM, and a function whose
   frame needs a few bytes of it. */
unsigned char composite[100];
volatile unsigned char primes[25];
volatile unsigned char count;

int main(void)
{
    unsigned char i, j;
    for (i = 2; i < 10; i++)
        for (j = i * i; j < 100; j += i)
            composite[j] = 1;
    count = 0;
    for (i = 2; i < 100; i++)
        if (!composite[i])
            primes[count++] = i;
    return 0;
}
