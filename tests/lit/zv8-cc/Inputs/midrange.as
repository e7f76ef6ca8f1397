; A mid-range program in assembly: the start-up code ends in a jump to
; start_initialization and roots _main; this one jumps on to _main, which
; stores a pattern in a common-memory byte and loops.
	psect	text,class=CODE,delta=2
	global	_main, start_initialization, _seen
start_initialization:
	ljmp	_main
_main:
	movlw	0xA5
	movwf	_seen
done:
	goto	done

	psect	bssCOMMON,class=COMMON,space=1
_seen:
	ds	1
