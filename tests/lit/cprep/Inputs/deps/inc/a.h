/* Declares a name found in no other header, so the output shows that s.h, quoting "a.h", took its
   own neighbour. */
int inc_a;
