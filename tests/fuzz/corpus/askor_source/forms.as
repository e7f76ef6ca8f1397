; Every instruction form of the enhanced mid-range core and the
; directives the text writer knows.
	processor	16F1E20
	global	_main, _data, _ext
	signat	_main,4217
	fnsize	_main,2,3
	fnroot	_main
	fncall	_main,_ext
seven	equ	7

	psect	text,class=CODE,delta=2,merge=1,split=1
_main:
	addwf	_data,w
	addwfc	_data+1,f
	andwf	_data,w
	iorwf	_data,f
	xorwf	_data,w
	comf	_data,f
	decf	_data,w
	incf	_data,f
	movf	_data,w
	rlf	_data,f
	rrf	_data,w
	subwf	_data,f
	subwfb	_data,w
	swapf	_data,f
	asrf	_data,w
	lslf	_data,f
	lsrf	_data,w
	decfsz	_data,f
	incfsz	_data,w
	movwf	_data
	clrf	_data
	bcf	_data,seven
	bsf	_data,1
	btfsc	_data,2
	btfss	_data,3
	addlw	1
	sublw	2
	andlw	3
	iorlw	4
	xorlw	5
	movlw	low(_data)
	retlw	high(_data)
	movlb	2
	movlp	high(_main)
	setcnt	3
	clrw
	clrwdt
	nop
	nop2
	sleep
	reset
	brw
	callw
	retfie
	return
	trap
	proba_ret
	proba_push
	proba_pop
	proba_irq	1
	addfsr	fsr0,-3
	moviw	++fsr0
	moviw	--fsr1
	movwi	fsr0++
	movwi	fsr1--
	moviw	-2[fsr1]
	movwi	[5]fsr0
	movi_op	1,1,2
	movi_off	0,0,-4
	goto	_main
	bra	_main
	ljmp	_main
	call	_main
	fcall	_ext
	lcall	_ext
	pagesel	_main
	banksel	_data
1:
	goto	1b
	db	1,2,'a'
	dw	0x1234
	ddw	0x12345678
	ds	2
	align	2
	messg	"a message"
	if	seven-7
	nop
	else
	clrw
	endif
count	set	3

	psect	data,class=BANK0,space=1
_data:	ds	2
