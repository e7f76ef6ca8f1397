; Long branch forms and extended data addresses on the 18F4X128: a bz 300
; bytes ahead (assembled as bnz over a bra), a bnc into another psect (bc
; over a goto the linker completes), movff to and from an address above
; 0x1000 (movffl) and a 14-bit lfsr.  Each step logs its number through
; FSR0; a wrong path logs 0xEE and stops.
	processor	18F4X128
	include	"chip.inc"
	global	_log, _big
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	lfsr	0,_log
	movlw	1
	movwf	postinc0,c
	bcf	status,2,c
	bz	wrong1		; not taken
	bsf	status,2,c
	bz	far1		; taken, 300 bytes ahead: bnz + bra
wrong1:
	movlw	0EEh
	movwf	postinc0,c
	sleep
back1:
	movlw	3
	movwf	postinc0,c
	bcf	status,0,c
	bnc	other		; to another psect: bnc+goto form
	movlw	0EEh
	movwf	postinc0,c
	sleep
ret2:
	movlw	5
	movwf	postinc0,c
	movff	_log,_big	; movffl: _big above 0x1000
	movff	_big,_log+5
	lfsr	1,_big
	movf	indf1,w,c
	movwf	postinc0,c
	sleep
	ds	300
far1:
	movlw	2
	movwf	postinc0,c
	bra	back1
	psect	text2,class=CODE,delta=1,reloc=2
other:
	movlw	4
	movwf	postinc0,c
	goto	ret2
	psect	bss,class=COMRAM,space=1,noexec
_log:	ds	8
	psect	bigbss,class=BANK20,space=1,noexec
_big:	ds	1
	end	powerup
