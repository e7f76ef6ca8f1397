; Three pairs of code psects, each a psect with a far call into the other;
; with --prog= giving a first range of 0x400 words the limit is L = 2048
; bytes, H = 1024, Q = 1536.  Chain sizes 302 and 400 are merged (S <= H),
; 602 and 700 are not (H < S <= Q), 602 and 1000 are (S > Q).
	processor	16F2A08
psect	a1,local,class=CODE,delta=2,merge=1
	global	_a1
_a1:
	fcall	_b1
	ds	147
	return
__end_of_a1:
psect	b1,local,class=CODE,delta=2,merge=1
	global	_b1
_b1:
	ds	199
	return
__end_of_b1:
psect	a2,local,class=CODE,delta=2,merge=1
	global	_a2
_a2:
	fcall	_b2
	ds	297
	return
__end_of_a2:
psect	b2,local,class=CODE,delta=2,merge=1
	global	_b2
_b2:
	ds	349
	return
__end_of_b2:
psect	a3,local,class=CODE,delta=2,merge=1
	global	_a3
_a3:
	fcall	_b3
	ds	297
	return
__end_of_a3:
psect	b3,local,class=CODE,delta=2,merge=1
	global	_b3
_b3:
	ds	499
	return
__end_of_b3:
