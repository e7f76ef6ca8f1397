; A memory copy through the FSRs with post-increment: 40 bytes from _src in
; bank 1 to _dst, placed near the end of bank 2 so that it runs on into
; bank 3.  The source is filled first through FSR2 with 3*i + 1.
	processor	18F2A64
	include	"chip.inc"
	global	_src, _dst, _count
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	lfsr	2,_src
	movlw	40
	movwf	_count,c
	movlw	1
fill:
	movwf	postinc2,c
	addlw	3
	decfsz	_count,f,c
	bra	fill

	lfsr	0,_src
	lfsr	1,_dst
	movlw	40
	movwf	_count,c
copy:
	movff	postinc0,postinc1
	decfsz	_count,f,c
	bra	copy
	sleep

	psect	bss,class=COMRAM,space=1,noexec
_count:	ds	1
	psect	srcbss,class=BANK1,space=1,noexec
_src:	ds	40
	psect	dstbss,class=BANK2,space=1,noexec
_dst:	ds	40
	end	powerup
