; An interrupt taken at a set flag: main enables INT0 and counts in a loop
; until the handler has run; the handler (at the high-priority vector)
; changes W and STATUS, counts its entries, clears INT0IF, sets the flag
; main waits for and returns with retfie fast, which brings W and STATUS
; back.  The test raises INT0IF at a cycle.
	processor	18F2A64
	include	"chip.inc"
	global	_count, _hits, _done, _wafter
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	intcode,class=CODE,delta=1,reloc=2
high_isr:
	movlw	0
	incf	_hits,f,c
	bcf	intcon,1,c	; INT0IF
	bsf	_done,0,c
	retfie	f
	psect	text,class=CODE,delta=1,reloc=2
start:
	clrf	_count,c
	clrf	_count+1,c
	clrf	_hits,c
	clrf	_done,c
	bsf	intcon,4,c	; INT0IE
	bsf	intcon,7,c	; GIE
	movlw	0A5h
wait:
	infsnz	_count,f,c
	incf	_count+1,f,c
	btfss	_done,0,c
	bra	wait
	movwf	_wafter,c
	sleep

	psect	bss,class=COMRAM,space=1,noexec
_count:	ds	2
_hits:	ds	1
_done:	ds	1
_wafter:	ds	1
	end	powerup
