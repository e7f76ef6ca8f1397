; defines _a, needs _ext
	processor	18F2A64
	GLOBAL	_a,_ext
	psect	text0,class=CODE,delta=1,reloc=2
_a:
	call	_ext
	return
	end
