; Psect flags and options in their declarations.
	psect	text,class=CODE,delta=1,reloc=2,pure,limit=0x100,size=20,space=0,lowdata,keep,inline,group=2,mintvg,codecov,optim=inline:jump:peep
	movlw	5
	psect	bits,class=COMRAM,bit,space=1
	psect	ov,class=COMRAM,abs,ovrld,space=1,local
	psect	com,class=COMRAM,common,space=1
	psect	n,note
