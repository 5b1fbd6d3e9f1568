// The crash report: fatal signals print a stack trace before the process ends.
#ifndef QUILLON_CRASH_H
#define QUILLON_CRASH_H

void crash_handler_install(void);

#endif
