; A byte copy loop: 16 bytes from src to dst.
	include	"prologue.inc"
	psect	text,class=CODE,delta=1
	lfsr	0,src
	lfsr	1,dst
	movlw	16
	movwf	cnt,c
loop:	movff	postinc0,postinc1
	decfsz	cnt,f,c
	bra	loop
	sleep
	end
