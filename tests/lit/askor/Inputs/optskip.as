; A skip over a goto whose landing repeats the opposite test: the goto goes
; and the first test is inverted, unless the instruction between the tests
; writes the tested register.  A literal loaded before the bank selections
; in front of a return is returned by retlw.
	processor	16F2A08
psect	bssCOMMON,class=COMMON,space=1,noexec
x:	ds	1
y:	ds	1
z:	ds	1
psect	text1,local,class=CODE,delta=2,merge=1
	global	_f
_f:
l0:
	btfss	z,1
	goto	l1
	movwf	x
	btfsc	z,1
	incf	y,f
l1:
	btfss	z,1
	goto	l2
	movwf	z
	btfsc	z,1
	incf	y,f
l2:
	movlw	4
	bcf	3,5
	bcf	3,6
	return
__end_of_f:
