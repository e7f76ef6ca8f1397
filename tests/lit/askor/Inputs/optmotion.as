; Block motion: the code reached only through the labels after an ljmp
; takes the place of a goto to it.
	processor	16F2A08
psect	bssCOMMON,class=COMMON,space=1,noexec
x:	ds	1
psect	text1,local,class=CODE,delta=2,merge=1
	global	_f
_f:
l0:
	btfsc	x,0
	goto	l9
	incf	x,f
	goto	lL
l9:
	decf	x,f
	ljmp	lQ
lL:
	clrf	x
	return
lM:
	decf	x,f
lQ:
	incf	x,f
	btfsc	x,1
	goto	lM
	return
__end_of_f:
