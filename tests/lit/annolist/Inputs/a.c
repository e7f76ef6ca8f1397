int counter;
#pragma keep
int get(void)
{
  return counter;
}
