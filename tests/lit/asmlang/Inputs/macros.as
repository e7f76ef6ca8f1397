	psect	text,class=CODE,delta=1
twice	macro	dst
	local	again
again:	incf	dst,f,c
	bra	again
	endm
	twice	0x20
	twice	0x21
	rept	0
	nop
	endm
	irp	r,0x10,<0x11>,0x12
	clrf	r,c
	endm
	irpc	ch,ab
	db	'ch'
	endm
joined	macro	x,y
	movlw	x&y
	endm
	joined	1,2
	movlw	low lowpart 0x1234
