/* Wins for a quoted q.h in main.c, being in the same directory. */
local_q
