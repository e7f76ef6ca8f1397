; defines _b, _b2, _b3 and _b4
	processor	18F2A64
	GLOBAL	_b,_b2,_b3,_b4
	psect	text1,class=CODE,delta=1,reloc=2
_b:
	return
_b2:
	return
_b3:
	return
_b4:
	return
	end
