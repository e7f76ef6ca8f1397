

/*
 * Repeats a member and a struct tag, declares a char bit-field and uses an undefined enum.
 */
# 1 "structs.c"
struct s { int a; int a; };
struct s { int b; };
struct t { char c : 2; };
enum e x;
