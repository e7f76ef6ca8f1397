/* An absolute udata section with the access attribute takes the near
   objects declared under it, and no other. */
#pragma udata access quick = 0x20
near unsigned char q1;
unsigned char notnear;
#pragma udata
void main(void) { q1 = 1; notnear = 2; }
