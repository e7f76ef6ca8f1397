"""Writes a C program of many small functions, whose compilation takes a
while: the time an interrupt needs to meet a running build."""
print('volatile int g;')
for i in range(1500):
    print('void f%d(void) { g += %d; if (g > %d) g -= 3; }' % (i, i, 2 * i))
print('int main(void) {')
for i in range(1500):
    print('  f%d();' % i)
print('  return 0;')
print('}')
