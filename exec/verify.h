// Verification: every native routine call replayed in the interpreter and compared.
#ifndef QUILLON_VERIFY_H
#define QUILLON_VERIFY_H

#include "generated/native_contract.h"

void verify_set_enabled(int enabled);

#endif
