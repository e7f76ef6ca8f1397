/* Puts a directive where the argument list of a function-like macro could start. */
#define F(x) x
F
#define Z 1
Z
