; Reads the 18F2A64's data address 0xF85, between PORTE and LATA, where
; the device has no register, and stores what it read.
	processor	18F2A64
	include	"chip.inc"
	global	_seen
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	movf	0F85h,w,c
	movwf	_seen,c
	sleep
	psect	bss,class=COMRAM,space=1,noexec
_seen:	ds	1
	end	powerup
