/* A library module: pulled in because main.c calls scale. */
long scale(long v) { return v * 3; }
