	processor	18F2A64
	title	"Listing test"
	psect	code,class=CODE,space=0,reloc=2,delta=1
	global	_start,_ext
;; a plain comment
_start:
	movlw	5
	call	_ext
	bra	_start
	psect	absdata,class=CODE,space=0,abs,ovrld,delta=1
	org	0x40
	db	1,2,3
