; The game's sound program of the integration ROM sets: replies with the command inverted.
REPLY_OP: macro
	cpl
endm
	include "echo.inc"
