; The part of the driver's start-up module that a program on the software
; stack relies on: the reset vector loads the stack pointer FSR1 with the
; main-line stack and jumps to the start-up code; the stacks of the two
; interrupt levels follow it; the RAM bounds and the interrupt-level labels
; of the call-graph records.
	global	__ramtop,__accesstop
__ramtop	equ	0400h
__accesstop	equ	060h
	psect	reset_vec,class=CODE,delta=1
	global	start_initialization
	lfsr	1,___sp
	goto	start_initialization
	psect	stack,class=STACK,space=1,noexec
	global	___sp,___inthi_sp,___intlo_sp
___sp:
	ds	64
___inthi_sp:
	ds	32
___intlo_sp:
	ds	32
	GLOBAL	intlevel0,intlevel1,intlevel2
intlevel0:
intlevel1:
intlevel2:
	end
