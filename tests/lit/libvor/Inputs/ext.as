; only needs symbols
	processor	18F2A64
	GLOBAL	_x
	psect	text4,class=CODE,delta=1,reloc=2
	call	_x
	end
