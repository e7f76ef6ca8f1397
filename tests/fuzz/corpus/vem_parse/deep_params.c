
/* Nests unnamed function-pointer parameters three levels deep. */
void f(void (*)(void (*)(void (*)(void))));
