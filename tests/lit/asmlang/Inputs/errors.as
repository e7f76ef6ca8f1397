	psect	text,class=CODE,delta=1
dup:	nop
dup:	nop
	extrn	ext
ext:	nop
	psect	bad,local,global
	movlw	5 6
	processor	18F4X128
	bcf	(c:0x20),b,1
	movwf	0x20,1
	addwf	[2],w
	rept	-1
	nop
	endm
	local	x
	list	c=48
	align	0
	db	'ab'
	movlw	(3
	movlw	4
	end
	nop
	nop
