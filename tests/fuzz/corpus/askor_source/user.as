; A hand-written source on the 16F2A08 as the driver assembles user
; sources (-no_trans -no_gotobits): goto and call stay as written, far
; jumps and calls are ljmp and fcall, or a pagesel before them.
	processor	16F2A08
	global	_main, _n

	psect	text0,class=CODE,delta=2
_main:
	clrf	_n
	fcall	far1
	ljmp	far2
back:
	pagesel	far1
	call	far1
	pagesel	$
	btfss	status,status_z
	goto	done
	clrf	_n
done:
	sleep

	psect	text1,class=CODE,delta=2
far1:
	incf	_n,f
	return
far2:
	movlw	0x10
	addwf	_n,f
	ljmp	back

	psect	common,class=COMMON,space=1
_n:	ds	1
	end	_main
