/* Reached through inner.h, and as "sub\x.h" where a backslash separates directories. */
sub_x
