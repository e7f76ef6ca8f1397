; A bitwise CRC-8 (polynomial 07h, first bit the highest) over 8 bytes at src.
	include	"prologue.inc"
	psect	text,class=CODE,delta=1
	lfsr	0,src
	clrf	result,c
	movlw	8
	movwf	cnt,c
byte:	movf	postinc0,w,c
	xorwf	result,f,c
	movlw	8
	movwf	cnt2,c
bit:	bcf	status,0,c
	rlcf	result,f,c
	bnc	nox
	movlw	07h
	xorwf	result,f,c
nox:	decfsz	cnt2,f,c
	bra	bit
	decfsz	cnt,f,c
	bra	byte
	sleep
	end
