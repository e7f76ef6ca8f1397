; The extended instruction set, switched on by the XINST configuration bit
; the HEX file carries: two arguments pushed with pushl onto a stack that
; FSR2 runs down, a function that reads them through indexed literal
; offsets ([1] the last pushed) and returns 7 * 5 + 5 in W, dropping its
; arguments with addulnk.  The results live in bank 1: with the extended
; set on, access-bank operands below 0x60 are FSR2 offsets.
	processor	18F2A64
	include	"chip.inc"
	global	_result, _stack
	psect	config,class=CONFIG,delta=1,space=4,noexec
	CONFIG	XINST = ON
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	lfsr	2,_stack+63	; the stack runs down from the top
	pushl	7
	pushl	5
	call	mul
	movff	wreg,_result
	movff	fsr2l,_result+1
	sleep
mul:
	movf	[2],w
	mulwf	[1]
	movf	prodl,w,c
	addwf	[1],w
	addulnk	2		; FSR2 += 2, return
	psect	stk,class=BANK1,space=1,noexec
_result:	ds	2
_stack:	ds	64
	end	powerup
