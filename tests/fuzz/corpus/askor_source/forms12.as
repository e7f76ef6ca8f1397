; The forms of the baseline core that the mid-range ones lack.
	processor	12F1B10
	psect	text,class=CODE,delta=2
start:
	option
	tris	6
	retlw	0
	goto	start
	end	start
