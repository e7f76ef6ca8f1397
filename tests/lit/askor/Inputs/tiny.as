; The 10F1B02: one page of 256 words and one bank.
	processor	10F1B02
	include	"chip.inc"
	global	_main, _a, _b, _look

	psect	text,class=CODE,delta=2
_main:
	movlw	0x0F
	tris	6
	movlw	0x3C
	movwf	_a
	swapf	_a,w
	movwf	_b
	movlw	2
	call	_lookup
	movwf	_look
	sleep

_lookup:
	addwf	pcl,f
	retlw	1
	retlw	2
	retlw	3

	psect	data,class=RAM,space=1
_a:	ds	1
_b:	ds	1
_look:	ds	1
	end	_main
