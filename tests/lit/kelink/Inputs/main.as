	processor	18F2A64
	global	_main, start_initialization, __S1
	psect	text,class=CODE,delta=1,reloc=2
_main:
start_initialization:
	psect	bss,class=RAM,space=1
__S1	equ	0
