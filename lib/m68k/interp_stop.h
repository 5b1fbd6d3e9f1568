/* The interpreter's STOP state, which the published interface does not reach: the state that
 * the STOP instruction enters and an accepted interrupt leaves. */
#ifndef QUILLON_INTERP_STOP_H
#define QUILLON_INTERP_STOP_H

#ifdef __cplusplus
extern "C" {
#endif

void interp_set_stopped(void);
void interp_clear_stopped(void);
/* 1 while the core is stopped, else 0. */
int interp_is_stopped(void);

#ifdef __cplusplus
}
#endif

#endif
