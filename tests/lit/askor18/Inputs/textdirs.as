; Directives, conditional assembly, macros and source positions.
	title	"t"
	subtitle	"s"
	global	_f
V	set	3
V	set	V+1
	psect	text,class=CODE,delta=1,reloc=2
_f:
	include	"textinc.inc"
	if	4-V
	movlw	1
	elsif	5-V
	movlw	2
	else
	movlw	3
	endif
twice	macro	dst
	local	again
again:	incf	dst,f,c
	bra	again
	endm
	twice	0x20
	rept	2
	nop
	endm
	irp	x,1,2
	retlw	x
	endm
	messg	"hello"
	movlw	V
	line	12
	nop
	file	"x.c"
	line	3
	nop
	nop	;volatile
	nop	;# kept
q:
	bra	q
