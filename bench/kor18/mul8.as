; An 8x8 to 16-bit multiply of src and src+1 into result.
	include	"prologue.inc"
	psect	text,class=CODE,delta=1
	movf	src,w,c
	mulwf	src+1,c
	movff	prodl,result
	movff	prodh,result+1
	sleep
	end
