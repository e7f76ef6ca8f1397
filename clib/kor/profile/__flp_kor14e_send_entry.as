; __flp_kor14e_send_entry.as: the function-level profiler's entry marker of
; the enhanced mid-range cores.  A profiled function calls it first thing
; (fcall ___flp_send_entry); the debugger takes the event from the call
; itself, by the routine's address, so the routine changes nothing: W, the
; status bits and the banks are as the function left them.
	global	___flp_send_entry
	psect	text_flp_entry,class=CODE,delta=2
___flp_send_entry:
	return
