/* Differs from d2_q and local_q, so the output tells which q.h was found. */
d1_q
