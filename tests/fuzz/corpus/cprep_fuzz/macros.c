#define OBJ 1
#define OBJ 1
#define OBJ 2
#define OBJ 3
#define F(a) a
#define F(b,c) b
#define G(x) [x]
G
 x
G (1) G(a,)
#define S(x) #x
S("a\b" '"') S( spaced   out ) S()
#define CAT(a,b) a##b
CAT(x,1) CAT(+,+) CAT(x,y)(1) CAT(,z) CAT(w,)
#define XPAREN(a) a ## (
XPAREN(x)1)
#define SELF SELF + 1
SELF
#define __interrupt(x) x
__interrupt(1,2,3)
__FILE__ __LINE__
#include "inc/file.h"
#line 5 "renamed.c"
__FILE__ __LINE__
#define E
[E] [ E ]
#define NUM 12 ## 34
NUM
#define x1 pasted_macro
CAT(x,1)
#define H(x) #y
H(1)
#define 3
#define BAD(a b) a
#define Q "abc
def
Q
F(1)
