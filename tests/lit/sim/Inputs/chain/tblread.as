; A table read of a constant array in program memory: the eight bytes of
; _digits are read with tblrd*+, copied to _copy through FSR0 and summed
; into _sum.  The array is placed across the 64K boundary of program memory,
; so that the increments carry from TBLPTRH into TBLPTRU.
	processor	18F4X128
	include	"chip.inc"
	global	_digits, _copy, _sum, _count
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	movlw	low(_digits)
	movwf	tblptrl,c
	movlw	high(_digits)
	movwf	tblptrh,c
	movlw	low(_digits>>16)
	movwf	tblptru,c
	lfsr	0,_copy
	clrf	_sum,c
	movlw	8
	movwf	_count,c
next:
	tblrd*+
	movf	tablat,w,c
	movwf	postinc0,c
	addwf	_sum,f,c
	decfsz	_count,f,c
	bra	next
	sleep

	psect	digits,class=CODE,delta=1,reloc=2
_digits:
	db	3, 1, 4, 1, 5, 9, 2, 6

	psect	bss,class=COMRAM,space=1,noexec
_count:	ds	1
_sum:	ds	1
_copy:	ds	8
	end	powerup
