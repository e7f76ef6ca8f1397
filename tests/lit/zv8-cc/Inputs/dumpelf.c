/* A structure, a nested block and two functions, one with parameters. */
struct pair {
    unsigned char lo;
    int hi;
};

struct pair last;
int sum;

int add(int a, int b)
{
    int c = a + b;
    return c;
}

int main(void)
{
    unsigned char i;
    for (i = 0; i < 3; i++) {
        int step = add(i, 2);
        sum = sum + step;
    }
    last.hi = sum;
    for (;;)
        ;
}
