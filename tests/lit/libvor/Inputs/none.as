; no global symbol at all
	processor	18F2A64
	psect	text3,class=CODE,delta=1,reloc=2
here:
	return
	end
