#define F(a,b) a##b
#define G() g
#define S(x) #x
#define OBJ 1 + 2
#define CTRL ab
text F(x,y) OBJ G() S(q)
