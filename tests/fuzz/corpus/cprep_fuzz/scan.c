#define e E_MACRO
#define L L_MACRO
#define b B_MACRO
#define x1 X1_MACRO
a/**/b a/* c */ b
x/* one
two */y
// line comment \
continued
/* outer /* inner */ z
"str /* no */ e" 'e' "esc \" e"
0x1e+1 1e+1 1.5e+3L 12UL .5 0b101 1.e a.e
??=define TRI ??( ??) ??x
TRI
long \  
line
crlf
sp\
lit
ends