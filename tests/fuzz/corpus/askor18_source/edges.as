; The encodings that the object format's and the code emitter's edge cases
; name, at known positions of one code psect.
	psect	text,class=CODE,delta=1,reloc=2
	global	_start
_start:
	movlw	5		; 0
	return			; 2
	movff	0x123,0x456	; 4
	lfsr	2,0x3A0		; 8
	bz	ahead		; 12: 300 bytes ahead, bnz over a bra
	bz	elsewhere	; 16: in another psect, bnz over a goto
	bz	close		; 22: within reach, one word
close:
	goto	far		; 24
	ds	286
ahead:				; 314
	nop
	ds	0x1234-316
far:				; 0x1234
	nop
	psect	text2,class=CODE,delta=1,reloc=2
elsewhere:
	return
	end	_start
