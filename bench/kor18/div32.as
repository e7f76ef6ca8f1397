; A 32-bit unsigned divide: the number at src by the one at src+4, the
; quotient into result; a shift-and-subtract loop of 32 steps with the
; remainder at dst and the trial difference at dst+4.
	include	"prologue.inc"
	psect	text,class=CODE,delta=1
	movlw	0B1h
	movwf	src+0,c
	movlw	0C6h
	movwf	src+1,c
	movlw	0AEh
	movwf	src+2,c
	movlw	0EDh
	movwf	src+3,c
	movlw	39h
	movwf	src+4,c
	movlw	30h
	movwf	src+5,c
	movlw	00h
	movwf	src+6,c
	movlw	00h
	movwf	src+7,c
	clrf	dst,c
	clrf	dst+1,c
	clrf	dst+2,c
	clrf	dst+3,c
	movlw	32
	movwf	cnt,c
loop:	bcf	status,0,c
	rlcf	src+0,f,c
	rlcf	src+1,f,c
	rlcf	src+2,f,c
	rlcf	src+3,f,c
	rlcf	dst+0,f,c
	rlcf	dst+1,f,c
	rlcf	dst+2,f,c
	rlcf	dst+3,f,c
	movf	src+4,w,c
	subwf	dst,w,c
	movwf	dst+4,c
	movf	src+5,w,c
	subwfb	dst+1,w,c
	movwf	dst+5,c
	movf	src+6,w,c
	subwfb	dst+2,w,c
	movwf	dst+6,c
	movf	src+7,w,c
	subwfb	dst+3,w,c
	btfss	status,0,c
	bra	next
	movwf	dst+3,c
	movff	dst+6,dst+2
	movff	dst+5,dst+1
	movff	dst+4,dst
	bsf	src,0,c
next:	decfsz	cnt,f,c
	bra	loop
	movff	src+0,result+0
	movff	src+1,result+1
	movff	src+2,result+2
	movff	src+3,result+3
	sleep
	end
