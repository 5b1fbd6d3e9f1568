// The calendar clock's view of the host: the current time as local calendar time.
#include <ctime>

#include "bus/rtc.h"

int rtc_local_time(struct tm* out)
{
    time_t now = time(nullptr);
    if (now == (time_t)-1 || !localtime_r(&now, out))
        return -1;
    return 0;
}
