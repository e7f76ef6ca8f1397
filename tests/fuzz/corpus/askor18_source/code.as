; A small program in the shape of the code generator's output: a data
; psect, two functions, a call, branches, banked and access-bank operands.
	processor	18F2A64
	psect	text0,class=CODE,space=0,reloc=2,delta=1
	psect	bssCOMRAM,class=COMRAM,space=1,noexec
	psect	bssBANK1,class=BANK1,space=1,noexec,lowdata
	global	_main,_count,_table
	global	start_initialization

	psect	bssCOMRAM
_count:	ds	1
	psect	bssBANK1
_table:	ds	4

	psect	text0
	FNROOT	_main
	FNCALL	_main,_bump
	signat	_main,88
_main:
	movlb	1
	clrf	(_table)&0ffh,b
	movlw	3
	movwf	(_count),c
l2:
	call	_bump
	decfsz	(_count),f,c
	bra	l2
	movff	(_table),(_count)
	goto	start_initialization

	global	__end_of_main
__end_of_main:
_bump:
	incf	(_table)&0ffh,f,b
	btfsc	0xFD8,2,c
	bnz	l9
	return
l9:
	retlw	1
	end
