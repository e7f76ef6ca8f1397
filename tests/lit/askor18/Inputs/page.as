	processor	18F2A64
	psect	code,class=CODE,space=0,reloc=2,delta=1
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
