; Every instruction form and the directives the text writer knows.
	global	_main,_ext,_data
	signat	_main,4217
	FNSIZE	_main,2,3
	FNCALL	_main,_ext
	FNROOT	_main
K	equ	0x20
R	equ	_data+2
	psect	text,class=CODE,delta=1,reloc=2
	psect	udata,class=BANK0,space=1
_data:	ds	8
	psect	text
_main:
	subwf	_data,w,c
	subwfb	_data,f,b
	subfwb	0x60,w
	movf	0xFE8,w,c
	swapf	R,f,c
	rlcf	_data+1,w,c
	rlncf	_data,f,c
	rrcf	_data,w,c
	rrncf	_data,f,c
	decfsz	_data,f,c
	dcfsnz	_data,w,c
	incfsz	_data,f,c
	infsnz	_data,w,c
	andwf	_data,w,c
	iorwf	_data,f,c
	xorwf	_data,w,c
	comf	_data,f,c
	decf	_data,w,c
	incf	_data,f,c
	addwf	_data,w,c
	addwfc	_data,f,c
	mulwf	_data,c
	cpfseq	_data,c
	cpfsgt	_data,c
	cpfslt	_data,c
	tstfsz	_data,c
	movwf	_data,c
	clrf	_data,c
	negf	_data,c
	setf	_data,b
	bcf	_data,3,c
	bsf	_data,K/8,c
	btg	0xFD8,0,c
	btfsc	_data,7,c
	btfss	_data,1,b
	movff	_data,0x123
	lfsr	2,0x3A0
	lfsr	0,_data
	tblrd	*
	tblrd	*+
	tblrd	*-
	tblrd	+*
	tblwt	*+
	goto	_main
	call	_ext
	call	_ext,1
	rcall	1f
1:	bra	1b
	bc	_main
	bnz	_main
	bz	2f
2:	addlw	K
	andlw	low(_main)
	iorlw	high _data
	mullw	-3
	sublw	K*3+16
	xorlw	'A'
	retlw	0xFF
	movlw	low(_data+1)
	movlb	high(_data)
	banksel	_data
	clrw
	clrwdt
	daw
	nop
	reset
	sleep
	push
	pop
	return
	return	1
	retfie
	retfie	1
	psect	const,class=CODE,delta=1,reloc=2
	db	1,2,K,-1
	dw	0x1234,_main
	ddw	0x12345678
	align	2
	ds	3
	end	_main
