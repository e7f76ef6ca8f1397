
/* Nests four struct definitions, each outer one holding the next as a member. */
struct s1 { int a1;
struct s2 { int a2;
struct s3 { int a3;
struct s4 { int a4;
} m3;
} m2;
} m1;
} v;
