	psect	text,class=CODE,delta=1
	nop
	end
