; __flp_kor14e_send_exit.as: the function-level profiler's exit marker of
; the enhanced mid-range cores.  A profiled function calls it before it
; returns (fcall ___flp_send_exit); the debugger takes the event from the
; call itself, by the routine's address, so the routine changes nothing: W,
; the status bits and the banks are as the function left them.
	global	___flp_send_exit
	psect	text_flp_exit,class=CODE,delta=2
___flp_send_exit:
	return
