; Replaces the return address of a call by moving a byte into TOSL: a move
; cannot write the top of the stack (nor PCL).  Also a move from TOSL,
; which may.
	processor	18F2A64
	include	"chip.inc"
	global	_ret
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	call	sub
	sleep
sub:
	movff	tosl,_ret
	movlw	20h
	movwf	_ret+1,c
	movff	_ret+1,tosl
	return
	psect	bss,class=COMRAM,space=1,noexec
_ret:	ds	2
	end	powerup
