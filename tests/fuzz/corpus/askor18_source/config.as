	processor	18F2A64
	CONFIG	OSC = HS, WDT = OFF
	psect	text,class=CODE,delta=1,reloc=2
	if 1
	nop
	elsif 0
	nop2
	else
	clrw
	endif
1:	bra	1b
