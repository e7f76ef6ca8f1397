/* Valid C for the host, but "bit" is a type keyword for KOR18 devices.
RESULT: r
*/
unsigned char r, bit;
int main(void)
{
    r = 1;
    return 0;
}
