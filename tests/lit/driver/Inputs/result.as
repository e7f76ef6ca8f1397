; Stores 42 in _result and sleeps; its own start_initialization stands in
; for the C run-time initialisation the code generator writes.
	psect	text,class=CODE,delta=1,reloc=2
	global	_main,start_initialization
start_initialization:
	goto	_main
_main:
	movlw	42
	movwf	_result,c
	sleep
	bra	_main
	psect	rbss,class=COMRAM,space=1,noexec
	global	_result
_result:
	ds	1
	end
