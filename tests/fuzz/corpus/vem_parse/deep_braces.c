
/* Nests six compound statements inside the function body around one increment. */
void f(int x)
{
{{{{{{x++;}}}}}}
}
