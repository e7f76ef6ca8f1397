	processor	16F2A08
psect	bssCOMMON,class=COMMON,space=1,noexec
a:	ds	2
; The start-up code fetches initialised data from a table of retlw.
psect	idata_1,class=CODE,delta=2
tbl:
	retlw	5
	retlw	7
psect	cinit,class=CODE,delta=2
	fcall	tbl	;fetch initializer
	movwf	a
	fcall	tbl+1	;fetch initializer
	movwf	a+1
	fcall	tbl	;fetch initializer 
	movwf	a
	ljmp	_main
; An inline function with a loop, called twice.
psect	text1,local,class=CODE,delta=2,merge=1,inline
	global	_f
_f:
loop:
	decfsz	a,f
	goto	loop
	movlw	3
	return
__end_of_f:
psect	maintext,global,class=CODE,delta=2,split=1
	global	_main
_main:
	fcall	_f
	movwf	a
	fcall	_f
	movwf	a+1
	global	start
	ljmp	start
__end_of_main:
