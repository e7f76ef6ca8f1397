/* Appears when the search for q.h takes d2 ahead of d1. */
d2_q
