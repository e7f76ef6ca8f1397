; A computed jump into a table of retlw: the index doubled and added to
; PCL, after PCLATU:PCLATH were loaded with the table's upper address
; bytes.  The table is placed just below a 256-byte boundary, so that the
; carry of the addition must go into PCLATH.  Each entry's value, read for
; the indexes 0..5, is stored in _out.
	processor	18F2A64
	include	"chip.inc"
	global	_out, _i
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	lfsr	0,_out
	clrf	_i,c
next:
	movf	_i,w,c
	call	lookup
	movwf	postinc0,c
	incf	_i,f,c
	movlw	6
	cpfseq	_i,c
	bra	next
	sleep

	psect	table,class=CODE,delta=1,reloc=2
; W = entry W of the table
lookup:
	rlncf	wreg,w,c
	addlw	low(entries)
	movwf	_t,c
	movlw	high(entries)
	btfsc	status,0,c
	addlw	1
	movwf	pclath,c
	movlw	low(entries>>16)
	movwf	pclatu,c
	movf	_t,w,c
	movwf	pcl,c
entries:
	retlw	10h
	retlw	21h
	retlw	32h
	retlw	43h
	retlw	54h
	retlw	65h

	psect	bss,class=COMRAM,space=1,noexec
_i:	ds	1
_t:	ds	1
_out:	ds	6
	end	powerup
