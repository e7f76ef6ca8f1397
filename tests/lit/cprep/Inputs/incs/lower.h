/* Reached from main.c as "Lower.h", which matches only when case is ignored. */
lower_h
