; A recursive function with its own software stack: fib(n) = fib(n-1) +
; fib(n-2), with fib(0) = 0 and fib(1) = 1.  The argument comes in W and
; the result goes back in W; FSR1 is the stack pointer (the stack grows up,
; FSR1 points at the first free byte), holding n and fib(n-1) across the
; two calls.  fib(12) = 144 nests the return stack 12 deep.
	processor	18F2A64
	include	"chip.inc"
	global	_result, _sp, _t
	psect	reset_vec,class=CODE,delta=1,reloc=2
powerup:
	goto	start
	psect	text,class=CODE,delta=1,reloc=2
start:
	lfsr	1,_stack
	movlw	12
	call	fib
	movwf	_result,c
	movff	fsr1l,_sp
	sleep

fib:
	movwf	postinc1,c	; push n
	sublw	1
	bnc	recurse		; n > 1
	movf	postdec1,w,c	; pop n
	movf	indf1,w,c	; fib(n) = n
	return
recurse:
	movlw	-1
	decf	plusw1,w,c	; n - 1
	rcall	fib
	movwf	postinc1,c	; push fib(n-1)
	movlw	-2
	movf	plusw1,w,c	; n
	addlw	-2
	rcall	fib		; fib(n-2)
	movwf	_t,c
	movf	postdec1,w,c
	movf	postdec1,w,c	; pop fib(n-1), then n
	addwf	_t,w,c
	return

	psect	bss,class=COMRAM,space=1,noexec
_result:	ds	1
_sp:	ds	1
_t:	ds	1
	psect	stackbss,class=BANK1,space=1,noexec
_stack:	ds	64
	end	powerup
