

# 1 "p.c"
#pragma interrupt_level 1 2 pack 2 addrqual require zv isa=std
#pragma warning push
#pragma warning disable 345
int helper(int a) { return a; return 0; }
_Pragma("inline twice")
int twice(int a) { return helper(a) * 2; }
const char *greeting = "hi";
#pragma warning pop
#pragma regsused twice wreg,status pack 1
#pragma warning disable 99999
#pragma libnum 1
#pragma mintvg_subsets 2
#pragma interrupt_level 8
#pragma weak x
#pragma inline
