/* A source without any #include, so it depends on nothing but itself. */
int none;
