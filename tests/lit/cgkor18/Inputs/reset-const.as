; The part of the driver's start-up module that a program with constant
; data relies on: the reset vector's jump to the start-up code, the RAM
; bounds and the base symbols of the small and medium constant psects.
	global	__ramtop,__accesstop
__ramtop	equ	0400h
__accesstop	equ	060h
	psect	reset_vec,class=CODE,delta=1
	global	start_initialization
	goto	start_initialization
	psect	smallconst,class=SMALLCONST,space=0,reloc=2,noexec
	GLOBAL	__smallconst
__smallconst:
	psect	mediumconst,class=MEDIUMCONST,space=0,reloc=2,noexec
	GLOBAL	__mediumconst
__mediumconst:
	end
