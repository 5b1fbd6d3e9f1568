// Verification: every native routine call replayed in the interpreter and compared.
#ifndef QUILLON_VERIFY_H
#define QUILLON_VERIFY_H

#include "generated/native_contract.h"

// Set once at start-up from --verify; the totals are printed by profile_report.
void verify_set_enabled(int enabled);

#endif
