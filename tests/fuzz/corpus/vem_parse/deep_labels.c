
/* Stacks six labels on one goto that jumps to the first. */
void f(int x)
{
l1:
l2:
l3:
l4:
l5:
l6:
goto l1;
}
