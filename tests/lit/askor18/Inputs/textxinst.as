; The indexed-literal forms of the extended instruction set.
	psect	text,class=CODE,delta=1,reloc=2
	movf	[2],w
	addwf	[3],f
	movwf	[4]
	clrf	[5]
	bsf	[6],1
	addfsr	2,3
	subfsr	1,4
	addulnk	5
	subulnk	6
	pushl	7
	movsf	[8],0x60
	movss	[9],[10]
	callw
	return
