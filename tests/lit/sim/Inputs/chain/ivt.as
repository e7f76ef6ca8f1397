; Interrupts through the vector table of the 18F4X128: the table at the
; reset base 0x08 holds each handler's address shifted right by 2 (INT0 at
; entry 0, TMR0 at entry 1).  Each handler counts its entry and logs its
; number; main waits for both.
	processor	18F4X128
	include	"chip.inc"
	global	_hits, _which
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	ivt,class=CODE,delta=1,reloc=2
	dw	int0_isr>>2
	dw	tmr0_isr>>2
	psect	isr,class=CODE,delta=1,reloc=4
int0_isr:
	incf	_hits,f,c
	movlw	1
	movwf	_which,c
	bcf	intcon,1,c
	retfie	f
	align	4
tmr0_isr:
	incf	_hits,f,c
	movlw	2
	movwf	_which+1,c
	bcf	intcon,2,c
	retfie	f
	psect	text,class=CODE,delta=1,reloc=2
start:
	clrf	_hits,c
	clrf	_which,c
	clrf	_which+1,c
	bsf	intcon,4,c
	bsf	intcon,5,c
	bsf	intcon,7,c
wait:
	movlw	2
	cpfseq	_hits,c
	bra	wait
	sleep
	psect	bss,class=COMRAM,space=1,noexec
_hits:	ds	1
_which:	ds	2
	end	powerup
