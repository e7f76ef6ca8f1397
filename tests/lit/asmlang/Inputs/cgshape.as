	processor	18F2A64
	include "18f2a64.cgen.inc"
getbyte	macro	val,pos
	(((val) >> (8 * pos)) and 0xff)
endm
byte0	macro	val
	(getbyte(val,0))
endm
byte1	macro	val
	(getbyte(val,1))
endm
byte2	macro	val
	(getbyte(val,2))
endm
byte3	macro	val
	(getbyte(val,3))
endm
byte4	macro	val
	(getbyte(val,4))
endm
byte5	macro	val
	(getbyte(val,5))
endm
byte6	macro	val
	(getbyte(val,6))
endm
byte7	macro	val
	(getbyte(val,7))
endm
getword	macro	val,pos
	(((val) >> (8 * pos)) and 0xffff)
endm
word0	macro	val
	(getword(val,0))
endm
word1	macro	val
	(getword(val,2))
endm
word2	macro	val
	(getword(val,4))
endm
word3	macro	val
	(getword(val,6))
endm
gettword	macro	val,pos
	(((val) >> (8 * pos)) and 0xffffff)
endm
tword0	macro	val
	(gettword(val,0))
endm
tword1	macro	val
	(gettword(val,3))
endm
tword2	macro	val
	(gettword(val,6))
endm
getdword	macro	val,pos
	(((val) >> (8 * pos)) and 0xffffffff)
endm
dword0	macro	val
	(getdword(val,0))
endm
dword1	macro	val
	(getdword(val,4))
endm
clrc   macro
	bcf	status,0
endm
setc   macro
	bsf	status,0
endm
clrz   macro
	bcf	status,2
endm
setz   macro
	bsf	status,2
endm
skipnz macro
	btfsc	status,2
endm
skipz  macro
	btfss	status,2
endm
skipnc macro
	btfsc	status,0
endm
skipc  macro
	btfss	status,0
endm
pushw macro
	movwf postinc1
endm
pushf macro arg1
	movff arg1, postinc1
endm
popw macro
	movf postdec1,f
	movf indf1,w
endm
popf macro arg1
	movf postdec1,f
	movff indf1,arg1
endm
popfc macro arg1
	movff plusw1,arg1
	decfsz fsr1,f
endm

	global	__ramtop
	global	__accesstop
	FNCONF	rbss,??,?
	FNROOT	_main
	FNCALL	_main,_add
	FNCALL	_main,_clear
	global	_main,_add,_clear,_table
	signat	_add,8313
	signat	_main,89
	FNSIZE	_add,2,1
	FNSIZE	_add,1,3
	psect	smallconst,class=SMALLCONST,space=0,reloc=2,noexec
_table:
	db	byte1(0x1234)
	dw	word1(0x12345678)
	db	'A',-1,2+3*4
	psect	cstackCOMRAM,class=COMRAM,space=1,delta=1,noexec
	ds	3
	psect	absram,abs,ovrld,class=COMRAM,space=1,noexec
	org	20h
	ds	2
	psect	text0,class=CODE,space=0,reloc=2,delta=1
	file	"main.c"
	line	12
_main:
	movlw	low(_table)
	movwf	(c:0x20)
	pushf	_main
	skipz
	call	_add
1:
	bra	1b
	bra	1f
1:
# 40 "add.c"
_add:
	addwf	0x60,w,c
	movff	0x20,0x21
	clrc
	return	0
_clear:
	clrf	0x70,b
	return
	end	_main
