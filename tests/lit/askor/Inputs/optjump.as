; Shapes of the optimiser's rules, one function each, on the 16F2A08.
	processor	16F2A08
status	equ	3
psect	bssCOMMON,class=COMMON,space=1,noexec
x:	ds	1
y:	ds	1
psect	text1,local,class=CODE,delta=2,merge=1
; A goto to the label after it, and a test that only jumps to the next
; instruction.
	global	_jumps
_jumps:
l1:
	goto	l2
l2:
	btfsc	x,3
	goto	l3
l3:
	movf	y,w
	movwf	x
; btfss R,b; goto L; X; L:  becomes  btfsc R,b; X; L:
	btfss	x,1
	goto	l4
	incf	y,f
l4:
	incf	x,f
; A jump to a jump goes to the end of the chain; a jump to a return returns.
	btfsc	x,2
	goto	l5
	goto	l6
l5:
	goto	l7
l6:
	goto	l8
l7:
	clrf	x
l8:
	return
; Code after a return up to the next label goes; a ";#" line stays.
	clrf	x
	clrf	y	;#
__end_of_jumps:
psect	text2,local,class=CODE,delta=2,merge=1
; The peephole rules.
	global	_peep
_peep:
l20:
	movlw	2
	addlw	3
	movwf	x
	decf	x,f
	btfss	status,2
	goto	l21
	movf	y,w
	movwf	y
	movlw	0
	movwf	y
	movlw	5
	return
l21:
	movlw	6
	retfie
__end_of_peep:
psect	text3,local,class=CODE,delta=2,merge=1
	global	_tail
_tail:
l30:
	incf	x,f
	fcall	_peep
	return
__end_of_tail:
