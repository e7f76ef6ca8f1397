; Repeated runs for procedural abstraction (--opt=space).
	processor	18F2A64
	global	_three, _tails, _tail3, _outside, _skips, _entered
	psect	text0,class=CODE,reloc=2
; Three copies of one run of six instructions (12 bytes).
_three:
	movf	0x20,w,c
	addwf	0x21,f,c
	movf	0x22,w,c
	addwfc	0x23,f,c
	rlcf	0x24,f,c
	rlcf	0x25,f,c
	clrf	0x30,c
	movf	0x20,w,c
	addwf	0x21,f,c
	movf	0x22,w,c
	addwfc	0x23,f,c
	rlcf	0x24,f,c
	rlcf	0x25,f,c
	clrf	0x31,c
	movf	0x20,w,c
	addwf	0x21,f,c
	movf	0x22,w,c
	addwfc	0x23,f,c
	rlcf	0x24,f,c
	rlcf	0x25,f,c
	return
	psect	text1,class=CODE,reloc=2
; Runs that end with the function's return become jumps to the procedure,
; which goes to the psect that holds most of the copies.
_tails:
	btfsc	0x40,0,c
	goto	t1
	swapf	0x41,f,c
	rrncf	0x42,f,c
	swapf	0x43,f,c
	rrncf	0x44,f,c
	comf	0x45,f,c
	return
t1:
	clrf	0x46,c
	swapf	0x41,f,c
	rrncf	0x42,f,c
	swapf	0x43,f,c
	rrncf	0x44,f,c
	comf	0x45,f,c
	return
	psect	text3,class=CODE,reloc=2
_tail3:
	setf	0x46,c
	swapf	0x41,f,c
	rrncf	0x42,f,c
	swapf	0x43,f,c
	rrncf	0x44,f,c
	comf	0x45,f,c
	return
	psect	text2,class=CODE,reloc=2
; Every copy jumps out of its run to the same place: no procedure, as a
; run keeps every jump inside it.
_outside:
	incf	0x50,f,c
	incf	0x51,f,c
	incf	0x52,f,c
	btfsc	0x54,0,c
	goto	out
	clrf	0x60,c
	incf	0x50,f,c
	incf	0x51,f,c
	incf	0x52,f,c
	btfsc	0x54,0,c
	goto	out
	clrf	0x61,c
	incf	0x50,f,c
	incf	0x51,f,c
	incf	0x52,f,c
	btfsc	0x54,0,c
	goto	out
	clrf	0x62,c
out:
	clrf	0x63,c
	return
	psect	text4,class=CODE,reloc=2
; A run may begin with a skip whose landing lies inside it.
_skips:
	btfsc	0x70,0,c
	incf	0x71,f,c
	incf	0x72,f,c
	incf	0x73,f,c
	incf	0x74,f,c
	clrf	0x75,c
	btfsc	0x70,0,c
	incf	0x71,f,c
	incf	0x72,f,c
	incf	0x73,f,c
	incf	0x74,f,c
	setf	0x75,c
	btfsc	0x70,0,c
	incf	0x71,f,c
	incf	0x72,f,c
	incf	0x73,f,c
	incf	0x74,f,c
	btfsc	0x76,1,c
	negf	0x75,c
	return
	psect	text5,class=CODE,reloc=2
; A label inside the runs that a jump from outside enters keeps every run
; that holds it where it is.
_entered:
	btfsc	0x77,0,c
	goto	e1
	btfsc	0x77,1,c
	goto	e2
	btfsc	0x77,2,c
	goto	e3
	decf	0x78,f,c
	decf	0x79,f,c
e1:
	decf	0x7A,f,c
	decf	0x7B,f,c
	clrf	0x7C,c
	decf	0x78,f,c
	decf	0x79,f,c
e2:
	decf	0x7A,f,c
	decf	0x7B,f,c
	setf	0x7C,c
	decf	0x78,f,c
	decf	0x79,f,c
e3:
	decf	0x7A,f,c
	decf	0x7B,f,c
	return
