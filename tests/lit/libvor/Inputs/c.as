; defines _printf and _c
	processor	18F2A64
	GLOBAL	_printf,_c
	psect	text2,class=CODE,delta=1,reloc=2
_printf:
	return
_c:
	return
	end
