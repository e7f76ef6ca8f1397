; Drops the return address of a call with pop, then pops once more: the
; second pop finds the stack empty.
	processor	18F2A64
	include	"chip.inc"
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	call	drop
	sleep
drop:
	pop
	pop
	sleep
	end	powerup
