; A bubble sort of 16 bytes at src, ascending.
	include	"prologue.inc"
	psect	text,class=CODE,delta=1
	movlw	15
	movwf	cnt,c
outer:	lfsr	0,src
	movff	cnt,cnt2
inner:	movf	postinc0,w,c
	cpfslt	indf0,c
	bra	noswap
	movff	indf0,tmp
	movwf	indf0,c
	movf	postdec0,f,c
	movff	tmp,postinc0
noswap:	decfsz	cnt2,f,c
	bra	inner
	decfsz	cnt,f,c
	bra	outer
	sleep
	end
