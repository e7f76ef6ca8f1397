
/* Nests six while loops that share one condition and one decrement. */
void f(int x)
{
while (x)
while (x)
while (x)
while (x)
while (x)
while (x)
x--;
}
