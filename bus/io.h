// Input/output ports, system latches and the watchdog-kick decode (0x300000-0x3FFFFF).
#ifndef QUILLON_IO_H
#define QUILLON_IO_H

#include <cstdint>

#include "startup/script.h"

uint8_t io_read8(uint32_t address);
void io_write8(uint32_t address, uint8_t value);
void io_set_inputs(const input_state* in);
void io_init(int cabinet);

#endif
