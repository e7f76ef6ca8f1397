; A module with psects of several kinds, global and external symbols,
; signatures, function information, an absolute reservation and an entry.
	processor	18F2A64
	global	_main,_add,_count,_ext
	FNCONF	rbss,??,?
	FNROOT	_main
	FNCALL	_main,_add
	FNARG	_add,_main
	FNADDR	_add
	FNINDIR	_main,89
	FNBREAK	_main,_add
	FNSIZE	_add,2,1
	FNALIGN	_main,_add
	signat	_add,8313
	signat	_main,89
	dabs	1,0x60,2,_count
	dabs	1,0x70,1
	psect	cstackCOMRAM,class=COMRAM,space=1,delta=1,noexec
	ds	3
	psect	absram,abs,ovrld,class=COMRAM,space=1,noexec
	org	20h
	ds	2
	psect	text0,class=CODE,space=0,reloc=2,delta=1
_main:
	call	_add
	call	_ext
_add:
	return
	end	_main
