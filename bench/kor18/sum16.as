; A 16-bit sum over an array of 8 words at src into result.
	include	"prologue.inc"
	psect	text,class=CODE,delta=1
	lfsr	0,src
	clrf	result,c
	clrf	result+1,c
	movlw	8
	movwf	cnt,c
loop:	movf	postinc0,w,c
	addwf	result,f,c
	movf	postinc0,w,c
	addwfc	result+1,f,c
	decfsz	cnt,f,c
	bra	loop
	sleep
	end
