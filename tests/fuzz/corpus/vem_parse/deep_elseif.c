
/* Chains five tests, each else nesting the next if one level deeper. */
void f(int x)
{
if (x == 1) x++; else
if (x == 2) x++; else
if (x == 3) x++; else
if (x == 4) x++; else
if (x == 5) x++; else
x--;
}
