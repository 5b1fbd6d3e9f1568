// The interpreter profile, the end-of-run reports and the misses list.
#ifndef QUILLON_PROFILE_H
#define QUILLON_PROFILE_H

// The verify totals, the profile when VK_PROFILE is set, and the execution summary, on
// standard error.
void profile_report(void);
// Merges this run's misses into the list file at path; 0, or -1 when it cannot be written.
int profile_write_misses(const char* path);

#endif
