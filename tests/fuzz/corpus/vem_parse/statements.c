

/*
 * Puts if, while, do, for, switch and goto statements through their forms, with break and continue
 * inside the loops.
 */
# 1 "/work/wt/vem-fix/tests/lit/vem/Inputs/statements.c"
int a, b, i;
int v[4];

void branches(void)
{
if (a)
b = 1;
if (a < 2)
b = 2;
else
b = 3;
}

void loops(void)
{
while (a < 10)
a++;
while (1) {
if (a)
break;
continue;
}
do
a--;
while (a);
do {
if (b)
continue;
} while (0);
for (i = 0; i < 4; i++)
v[i] = i;
for (;;)
break;
}

int choose(int x)
{
switch (x) {
case 1:
return 10;
/* A case range: 2, 3 and 4 all make the function return 20. */
case 2 ... 4:
x = 20;
break;
default:
x = 0;
}
goto done;
done:
return x;
}
