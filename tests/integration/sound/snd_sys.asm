; The system sound program of the integration ROM sets: replies with the command plus one.
REPLY_OP: macro
	inc a
endm
	include "echo.inc"
