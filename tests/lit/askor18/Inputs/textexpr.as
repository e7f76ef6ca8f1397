; Expressions that stay open until link time, labels nothing references
; and register addresses written as numbers.
	global	_x,_y
	psect	text,class=CODE,delta=1,reloc=2
unused:
	global	kept
kept:
used:
	bra	used
	movlw	_x*3+16
	movlw	low(_x+1)
	movlw	_x*5
	movlw	_y-2
	movlw	high(_x) shr 1
	movlw	-_x
	movlw	not _x
	movlw	_x & 0F0h
	movlw	_x | 3
	movlw	_x ^ 3
	movlw	_x / 2
	movlw	_x shl 2
	movlw	_x - _y
	movf	0x7F,w,c
	movf	0x80,w,b
	movf	200,w
	dw	_x+300
	bra	$
