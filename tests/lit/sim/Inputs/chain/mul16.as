; A 16 x 16 -> 32 bit unsigned multiply from four 8 x 8 products, run on
; two pairs: 0x1234 * 0x5678 (copied to _r1) and 0xFFFF * 0xFFFF (in _res,
; where every carry between the partial products is taken).
	processor	18F2A64
	include	"chip.inc"
	global	_a, _b, _res, _r1
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	movlw	34h
	movwf	_a,c
	movlw	12h
	movwf	_a+1,c
	movlw	78h
	movwf	_b,c
	movlw	56h
	movwf	_b+1,c
	call	mul16
	movff	_res,_r1
	movff	_res+1,_r1+1
	movff	_res+2,_r1+2
	movff	_res+3,_r1+3
	setf	_a,c
	setf	_a+1,c
	setf	_b,c
	setf	_b+1,c
	call	mul16
	sleep

; _res = _a * _b
mul16:
	movf	_a,w,c
	mulwf	_b,c
	movff	prodl,_res
	movff	prodh,_res+1
	movf	_a+1,w,c
	mulwf	_b+1,c
	movff	prodl,_res+2
	movff	prodh,_res+3
	movf	_a,w,c
	mulwf	_b+1,c
	movf	prodl,w,c
	addwf	_res+1,f,c
	movf	prodh,w,c
	addwfc	_res+2,f,c
	movlw	0
	addwfc	_res+3,f,c
	movf	_a+1,w,c
	mulwf	_b,c
	movf	prodl,w,c
	addwf	_res+1,f,c
	movf	prodh,w,c
	addwfc	_res+2,f,c
	movlw	0
	addwfc	_res+3,f,c
	return

	psect	bss,class=COMRAM,space=1,noexec
_a:	ds	2
_b:	ds	2
_res:	ds	4
_r1:	ds	4
	end	powerup
