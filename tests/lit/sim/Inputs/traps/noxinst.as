; An extended instruction in a program whose configuration leaves XINST
; unprogrammed: the device runs in standard mode, where pushl is no
; instruction.
	processor	18F2A64
	include	"chip.inc"
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	lfsr	2,100h
	pushl	7
	sleep
	end	powerup
