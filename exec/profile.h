// The interpreter profile, the end-of-run reports and the misses list.
#ifndef QUILLON_PROFILE_H
#define QUILLON_PROFILE_H

void profile_report(void);
int profile_write_misses(const char* path);

#endif
