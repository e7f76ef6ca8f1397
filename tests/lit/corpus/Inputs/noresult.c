/* A program that names no global to compare. */
int main(void)
{
    return 0;
}
