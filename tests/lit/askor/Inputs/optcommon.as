; Common code before a jump and before its target: the jump goes to the
; copy before the target.  A bank selection between a skip over a goto and
; the goto's landing is not moved in front of the skip.
	processor	16F2A08
psect	bssCOMMON,class=COMMON,space=1,noexec
x:	ds	1
y:	ds	1
psect	text1,local,class=CODE,delta=2,merge=1
	global	_f
_f:
l0:
	btfsc	x,0
	goto	l1
	movf	y,w
	movwf	x
	incf	y,f
	goto	l3
l1:
	movwf	y
	movf	y,w
	movwf	x
	incf	y,f
l3:
	btfss	3,2
	goto	l7
	bsf	3,5
	movwf	y
l7:
	movwf	x
	return
__end_of_f:
