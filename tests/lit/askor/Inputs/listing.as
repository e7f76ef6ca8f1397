; A small program for the listing: addresses and code that the linker
; completes carry a quote, a ";;" comment starts after the line number.
	processor	12F1B10
	global	_main, _ext
	psect	text,class=CODE,delta=2
;; a plain comment line
_main:
	movlw	0x12
	movwf	_v
	goto	_ext
	if	_ext
	nop
	endif
	retlw	0
	psect	data,class=BANK0,space=1
_v:	ds	1
