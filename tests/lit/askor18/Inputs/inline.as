; Inline expansion: functions in psects with the inline flag.
	processor	18F2A64
	global	_main, _twice, _five, _looped, _intfn, _kept
	psect	text0,class=CODE,reloc=2
_main:
	call	_twice
	call	_five
	movwf	0x30,c
	call	_looped
	call	_looped
	btfsc	0x31,0,c
	call	_twice
	call	_intfn
	call	_kept
	return
__end_of_main:
	psect	text1,class=CODE,reloc=2,inline
_twice:
	rlcf	0x20,f,c
	rlcf	0x21,f,c
	return
__end_of_twice:
	psect	text2,class=CODE,reloc=2,inline
_five:
	movlw	5
	addwf	0x22,f,c
	retlw	5
__end_of_five:
	psect	text3,class=CODE,reloc=2,inline
_looped:
	movlw	8
	movwf	0x23,c
loop:
	rrcf	0x24,f,c
	decfsz	0x23,f,c
	goto	loop
	return
__end_of_looped:
	psect	text4,class=CODE,reloc=2,inline
_intfn:
	clrf	0x25,c
	retfie
__end_of_intfn:
	psect	text5,class=CODE,reloc=2,inline,keep
_kept:
	setf	0x26,c
	return
__end_of_kept:
