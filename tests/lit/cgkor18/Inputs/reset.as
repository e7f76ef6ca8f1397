; The part of the driver's start-up module that the code generator's
; output relies on: the reset vector's jump to the start-up code and the
; RAM bounds.
	global	__ramtop,__accesstop
__ramtop	equ	0400h
__accesstop	equ	060h
	psect	reset_vec,class=CODE,delta=1
	global	start_initialization
	goto	start_initialization
	end
