#!/bin/sh
# Writes a C source that nests one construct N levels deep:
#   deep.sh KIND N
# paren   int ((...x...));              N parenthesised declarators
# params  void f(void (*)(...void...)); N parameter lists
# struct  struct s1 { struct s2 {...    N struct definitions
# chain   int y = 1+1+...;              N terms
# calls   x = g(g(...g(0)...));         N calls, each the argument of the next
# groups  x = ((...1...));              N parenthesised expressions
# braces  { { ... } }                   N blocks in a function body
# loops   while (x) while (x) ... ;     N loops
# elseif  if (x == 1) ; else if ...     N arms
# labels  l1: l2: ... ;                 N labels on one statement
awk -v kind="$1" -v n="$2" '
function rep(text, count,   i) { for (i = 0; i < count; i++) printf "%s", text }
BEGIN {
  if (kind == "paren") {
    printf "int "; rep("(", n); printf "x"; rep(")", n); print ";";
  } else if (kind == "params") {
    printf "void f("; rep("void (*)(", n - 1); printf "void"; rep(")", n); print ";";
  } else if (kind == "struct") {
    for (i = 1; i <= n; i++) printf "struct s%d { int a%d;\n", i, i;
    for (i = n - 1; i >= 1; i--) printf "} m%d;\n", i;
    print "} v;";
  } else if (kind == "chain") {
    printf "int y = 1"; rep("+1", n - 1); print ";";
  } else {
    if (kind == "calls") print "int g(int);";
    print "void f(int x)"; print "{";
    if (kind == "braces") {
      rep("{", n); printf "x++;"; rep("}", n); print "";
    } else if (kind == "loops") {
      rep("while (x)\n", n); print "x--;";
    } else if (kind == "elseif") {
      for (i = 1; i < n; i++) printf "if (x == %d) x++; else\n", i;
      print "x--;";
    } else if (kind == "calls") {
      printf "x = "; rep("g(", n); printf "0"; rep(")", n); print ";";
    } else if (kind == "groups") {
      printf "x = "; rep("(", n); printf "1"; rep(")", n); print ";";
    } else if (kind == "labels") {
      for (i = 1; i <= n; i++) printf "l%d:\n", i;
      print "goto l1;";
    }
    print "}";
  }
}'
