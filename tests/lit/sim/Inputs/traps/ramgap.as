; Clears a buffer upward through FSR0 one byte too far: the buffer ends
; where the 18F1A32's RAM does, at 0x5FF, so the 17th clear reaches 0x600.
	processor	18F1A32
	include	"chip.inc"
	global	_buf, _count
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	lfsr	0,_buf
	movlw	17
	movwf	_count,c
loop:
	clrf	postinc0,c
	decfsz	_count,f,c
	bra	loop
	sleep
	psect	bss,class=COMRAM,space=1,noexec
_count:	ds	1
	psect	topbss,class=BANK5,space=1,noexec
_buf:	ds	16
	end	powerup
