any_reent___	0
any_interrupts___	2
_printf	16
_sprintf	8
