; The part of the driver's start-up module that the code generator's
; output relies on: the reset vector's jump to the start-up code, the
; RAM bounds and the interrupt-level labels of the call-graph records.
	global	__ramtop,__accesstop
__ramtop	equ	0400h
__accesstop	equ	060h
	psect	reset_vec,class=CODE,delta=1
	global	start_initialization
	goto	start_initialization
	GLOBAL	intlevel0,intlevel1,intlevel2
intlevel0:
intlevel1:
intlevel2:
	end
