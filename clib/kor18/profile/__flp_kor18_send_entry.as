; __flp_kor18_send_entry.as: the function-level profiler's entry marker of
; the KOR18 cores.  A profiled function calls it after its entry code
; (call ___flp_send_entry), with the interrupts that could enter profiled
; code off; the debugger takes the event from the call itself, by the
; routine's address, so the routine changes nothing: W, the status bits,
; the banks and every other register are as the function left them.
	global	___flp_send_entry
	psect	text_flp_entry,class=CODE,space=0,reloc=2
___flp_send_entry:
	return
