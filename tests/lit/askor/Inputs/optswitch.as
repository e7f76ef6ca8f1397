; Switch padding: a padding goto after a goto to the same label keeps the
; table's length with a nop.
	processor	16F2A08
psect	bssCOMMON,class=COMMON,space=1,noexec
x:	ds	1
psect	text1,local,class=CODE,delta=2,merge=1
	global	_f
_f:
l0:
	movf	x,w
	addwf	2,f
	goto	l1
	goto	l2
	goto	l2	;switch padding
l1:
	clrf	x
l2:
	return
__end_of_f:
