#define ONE 1
#define TWO (ONE+1)
#define THREE 3
#define STR(x) #x
#define XSTR(x) STR(x)
#define ID(x) x
#define CAT(a, b) a##b
#define XCAT(a, b) CAT(a, b)
#define APPLY(f, x) f(x)
#define INC(x) x+1
#define SELF SELF
#define BACK a
#define a BACK x
#define CALLS(x) x(1)
#define LP (
#define BR(x) [x]
#define F() f
#define fx wrong
XSTR(TWO)
XSTR(ID(ID(THREE)))
XCAT(v_, ONE)
XSTR(APPLY(XSTR, ONE))
CAT(v_, ONE) STR(TWO)
INC(INC(1))
ID(SELF)
ID(a) a
CALLS(CALLS)
ID(BR LP 2))
ID(F()x)
