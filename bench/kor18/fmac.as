; A floating-point multiply-add loop: eight steps of acc = acc * x + y on
; positive 24-bit floats (sign bit 23, exponent bits 15 to 22, a 15-bit
; mantissa): x and y are unpacked once into an exponent and a 16-bit
; mantissa with its leading one, acc stays unpacked through the loop and
; is packed into result at the end.  Products and sums are truncated, and
; there is no handling of zeros, infinities or signs.
	include	"prologue.inc"
	psect	text,class=CODE,delta=1
xe	equ	src		; x: exponent, mantissa low and high
ye	equ	src+3		; y
ae	equ	src+6		; acc
p0	equ	src+9		; the 32-bit product
be	equ	src+13		; the operand of the smaller exponent
	movlw	0		; x = 1.25 and y = 0.5, packed, at dst
	movwf	dst,c
	movlw	0A0h
	movwf	dst+1,c
	movlw	3Fh
	movwf	dst+2,c
	movlw	0
	movwf	dst+3,c
	movwf	dst+4,c
	movlw	3Fh
	movwf	dst+5,c
	movff	dst,xe+1	; unpack x
	movf	dst+1,w,c
	movwf	xe+2,c
	bsf	xe+2,7,c
	rlcf	dst+1,w,c
	rlcf	dst+2,w,c
	movwf	xe,c
	movff	dst+3,ye+1	; unpack y
	movf	dst+4,w,c
	movwf	ye+2,c
	bsf	ye+2,7,c
	rlcf	dst+4,w,c
	rlcf	dst+5,w,c
	movwf	ye,c
	movlw	7Fh		; acc = 1.0
	movwf	ae,c
	clrf	ae+1,c
	movlw	80h
	movwf	ae+2,c
	movlw	8
	movwf	cnt,c
step:	movf	ae+1,w,c	; the mantissas' product
	mulwf	xe+1,c
	movff	prodl,p0
	movff	prodh,p0+1
	movf	ae+2,w,c
	mulwf	xe+2,c
	movff	prodl,p0+2
	movff	prodh,p0+3
	movf	ae+1,w,c
	mulwf	xe+2,c
	movf	prodl,w,c
	addwf	p0+1,f,c
	movf	prodh,w,c
	addwfc	p0+2,f,c
	movlw	0
	addwfc	p0+3,f,c
	movf	ae+2,w,c
	mulwf	xe+1,c
	movf	prodl,w,c
	addwf	p0+1,f,c
	movf	prodh,w,c
	addwfc	p0+2,f,c
	movlw	0
	addwfc	p0+3,f,c
	movf	xe,w,c		; the exponents' sum less the bias
	addwf	ae,f,c
	movlw	7Fh
	subwf	ae,f,c
	btfss	p0+3,7,c	; normalised: the top 16 bits of the product
	bra	lowp
	incf	ae,f,c
	bra	keep
lowp:	bcf	status,0,c
	rlcf	p0+1,f,c
	rlcf	p0+2,f,c
	rlcf	p0+3,f,c
keep:	movff	p0+2,ae+1
	movff	p0+3,ae+2
	movf	ye,w,c		; the sum: the larger exponent in ae
	subwf	ae,w,c
	btfsc	status,0,c
	bra	ybe
	movff	ae,be		; y's exponent is the larger: acc aside
	movff	ae+1,be+1
	movff	ae+2,be+2
	movff	ye,ae
	movff	ye+1,ae+1
	movff	ye+2,ae+2
	bra	aln
ybe:	movff	ye,be
	movff	ye+1,be+1
	movff	ye+2,be+2
aln:	movf	be,w,c		; shift the other mantissa by the difference
	subwf	ae,w,c
	movwf	cnt2,c
	bz	add
shift:	bcf	status,0,c
	rrcf	be+2,f,c
	rrcf	be+1,f,c
	decfsz	cnt2,f,c
	bra	shift
add:	movf	be+1,w,c
	addwf	ae+1,f,c
	movf	be+2,w,c
	addwfc	ae+2,f,c
	btfss	status,0,c
	bra	next
	rrcf	ae+2,f,c	; the carry back into the mantissa
	rrcf	ae+1,f,c
	incf	ae,f,c
next:	decfsz	cnt,f,c
	bra	step
	movff	ae+1,result	; pack acc
	movf	ae+2,w,c
	andlw	7Fh
	btfsc	ae,0,c
	iorlw	80h
	movwf	result+1,c
	bcf	status,0,c
	rrcf	ae,w,c
	movwf	result+2,c
	sleep
	end
