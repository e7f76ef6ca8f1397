; The 16F84A: one page, two banks whose RAM is the same bytes.  Data
; written through bank 1 is read through bank 0, a computed jump through
; PCL picks a table entry, a skip guards a goto and a call.
	processor	16F84A
	include	"chip.inc"
	global	_main, _a, _b, _look, _n

	psect	text,class=CODE,delta=2
_main:
	movlw	0x5A
	banksel	0x8C
	movwf	0x8C&0x7F
	banksel	_a
	movf	_a,w
	movwf	_b
	; A computed jump.
	movlw	3
	call	_lookup
	movwf	_look
	; A skip that guards a goto, and a loop with decfsz.
	movlw	4
	movwf	_n
	clrf	_a
loop:
	incf	_a,f
	decfsz	_n,f
	goto	loop
	movf	_a,w
	xorlw	4
	btfss	status,status_z
	goto	fail
	sleep
fail:
	clrf	_look
	sleep

_lookup:
	addwf	pcl,f
	retlw	0x10
	retlw	0x20
	retlw	0x30
	retlw	0x40

	psect	data,class=RAM,space=1
_a:	ds	1
_b:	ds	1
_look:	ds	1
_n:	ds	1
	end	_main
