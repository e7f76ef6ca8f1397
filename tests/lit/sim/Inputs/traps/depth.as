; Calls nested LEVELS deep (depth.inc, written by the test, defines it),
; each level counting _left down, and returns through all of them.  The
; deepest level sets _bottom.
	processor	18F2A64
	include	"chip.inc"
	include	"depth.inc"
	global	_left, _bottom
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	clrf	_bottom,c
	movlw	LEVELS
	movwf	_left,c
	call	down
	sleep
down:
	decf	_left,f,c
	bz	bottom
	rcall	down
	return
bottom:
	incf	_bottom,f,c
	return
	psect	bss,class=COMRAM,space=1,noexec
_left:	ds	1
_bottom:	ds	1
	end	powerup
