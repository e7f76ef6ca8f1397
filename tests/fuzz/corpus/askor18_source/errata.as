; The errata workaround: NOP words after returns and at goto and call
; targets, and a skip before a goto target turned round.
	psect	text,class=CODE,delta=1,reloc=2
	call	sub
	goto	there
	btfss	0x10,0,c
there:
	bsf	0x10,1,c
	dw	0xFFFF
	sleep
sub:
	return
	end
