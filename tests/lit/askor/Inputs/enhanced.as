; The 16F1E20: data in its two banks of RAM and through linear memory, the
; FSR instructions, relative branches, a computed jump with brw and a call
; through callw.
	processor	16F1E20
	include	"chip.inc"
	global	_main, _a, _b, _c, _sum, _look, _w

	psect	text,class=CODE,delta=2
_main:
	movlw	0x21
	banksel	_a
	movwf	_a&0x7F
	movlw	0x43
	banksel	_b
	movwf	_b&0x7F
	; _b through linear memory: bank 1's RAM starts 0x50 bytes on.
	movlw	low(0x2050)
	movwf	fsr0l
	movlw	high(0x2050)
	movwf	fsr0h
	moviw	fsr0++
	movwi	0[fsr0]
	; Sum of four bytes with moviw and addfsr.
	movlw	low(_c)
	movwf	fsr1l
	movlw	high(_c)
	movwf	fsr1h
	movlw	1
	movwi	fsr1++
	movlw	2
	movwi	fsr1++
	movlw	3
	movwi	fsr1++
	movlw	4
	movwi	fsr1++
	addfsr	fsr1,-4
	clrw
	banksel	_sum
	clrf	_sum&0x7F
	movlw	4
	movwf	_w
again:
	moviw	fsr1++
	addwf	_sum&0x7F,f
	decfsz	_w,f
	bra	again
	; brw: table entry 2.
	movlw	2
	fcall	_lookup
	movwf	_look
	sleep

_lookup:
	brw
	retlw	0x11
	retlw	0x22
	retlw	0x33

	psect	bank0,class=BANK0,space=1
_a:	ds	1
_c:	ds	4
_sum:	ds	1
	psect	bank1,class=BANK1,space=1
_b:	ds	2
	psect	common,class=COMMON,space=1
_look:	ds	1
_w:	ds	1
	end	_main
