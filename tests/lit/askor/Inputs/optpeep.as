	processor	16F2A08
status	equ	3
psect	bssCOMMON,class=COMMON,space=1,noexec
x:	ds	1
y:	ds	1
; A leading table of retlw is left as it is.
psect	table,local,class=CODE,delta=2,merge=1
	global	_tab
_tab:
	retlw	1
	retlw	1
	retlw	2
__end_of_tab:
; A fold of two literals, with the carry and zero flags dead after it.
psect	text4,local,class=CODE,delta=2,merge=1
	global	_fold
_fold:
l40:
	movlw	2
	addlw	3
	movwf	x
	movlw	2
	sublw	3
	movwf	y
	clrf	status
	return
__end_of_fold:
; With optim= given without peep, no peephole rule changes the psect.
psect	text5,local,class=CODE,delta=2,merge=1,optim=jump
	global	_nopeep
_nopeep:
l50:
	movlw	5
	return
__end_of_nopeep:
; A return marked ";W free" does not return W: the load before it goes.
psect	text6,local,class=CODE,delta=2,merge=1
	global	_wfree
_wfree:
l60:
	clrf	x
	movf	y,w
	return	;W free
__end_of_wfree:
; Bank selections: a function's entry selection of bank 0 becomes one clrf
; (without -no_bankop); a selection the next one overrides goes.
psect	text7,local,class=CODE,delta=2,merge=1
	global	_bank
_bank:
	bcf	status,5
	bcf	status,6
l70:
	movf	x,w
	bcf	status,5
	bsf	status,5
	bcf	status,6
	movwf	y
	return
__end_of_bank:
