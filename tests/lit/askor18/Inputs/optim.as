; One function per rule of the optimiser; each shows the code before.
	processor	18F2A64
	global	_gonext, _movlw2, _incr, _incrw, _unreached, _fixed, _branch
	global	_skipnext, _tail, _toret, _chain, _bank, _retlw, _copy, _f, _fold, _known, _nops
	psect	text0,class=CODE,reloc=2
_gonext:
	goto	l1
l1:
	movwf	0x10,c
	return
_movlw2:
	movlw	1
	movwf	0x10,c
	movlw	1
	movwf	0x11,c
	return
_incr:
	movlw	1
	addwf	0x10,f,c
	movlw	7
	return
_incrw:
	movlw	1
	addwf	0x10,f,c
	movwf	0x11,c
	return
_unreached:
	return
	movwf	0x10,c
	clrf	0x11,c
_fixed:
	return
	clrf	0x12,c	;#
	clrf	0x13,c
_branch:
	bcf	0xFD8,0,c
	btfsc	0xFD8,2,c
	goto	l2
	btfss	0xFD8,0,c
	goto	l2
	clrf	0x10,c
l2:
	clrf	0x11,c
	return
_skipnext:
	btfss	0x10,1,c
	goto	l3
l3:
	clrf	0x11,c
	return
_tail:
	clrf	0x10,c
	call	_f
	return
_toret:
	btfsc	0x10,0,c
	goto	l4
	clrf	0x11,c
l4:
	return
_chain:
	btfsc	0x10,0,c
	goto	l5
	clrf	0x11,c
	return
l5:
	goto	l6
l6x:
	clrf	0x12,c
	return
l6:
	clrf	0x13,c
	goto	l6x
_bank:
	movlb	2
	movwf	0x10,b
	movlb	2
	movwf	0x11,b
	movlb	3
	movlw	4
	return
_retlw:
	movlw	5
	return
	psect	text1,class=CODE,reloc=2
_copy:
	movf	copy@v,w,c
	movwf	copy@v,c
	movwf	0x11,c
	movf	copy@v,w,c
	xorlw	255
	movwf	0x12,c
	movwf	copy@v,c
	movf	copy@v,w,c
	addlw	1
	movwf	_g,c
	movf	_g,w,c
	movwf	0x13,c
	movf	0xF81,w,c
	movwf	0xF81,c
	return
_f:
	clrf	0x14,c
	return
_fold:
	movff	fold@a,fold@a
	movf	fold@a,w,c
	iorwf	fold@b,w,c
	movwf	fold@b,c
	movlw	0
	movwf	fold@a,c
	movlw	255
	movwf	fold@c,c
	andlw	3
	andlw	3
	movwf	0x15,c
	return
_known:
	movlw	255
	andwf	fold@a,f,c
	xorwf	fold@b,f,c
	addwf	0x40,f,c
	movlw	0
	andwf	fold@c,f,c
	movlw	1
	subwf	0x41,f,c
	return
_nops:
	movlw	5
	nop
	movwf	fold@a,c
	movlw	0x15
	daw
	movwf	fold@b,c
	return
	psect	text2,class=CODE,reloc=2,optim=inline
	global	_kept
_kept:
	goto	l7
l7:
	return
	psect	udata,class=COMRAM,space=1
copy@v:	ds	1
fold@a:	ds	1
fold@b:	ds	1
fold@c:	ds	1
_g:	ds	1
