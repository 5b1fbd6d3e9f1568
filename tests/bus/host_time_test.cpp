// The clock's platform layer: the host's current time converted in the local time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "bus/rtc.h"

namespace {

// Checks the local clock against UTC shifted by a known offset, for three zones set through TZ.
// POSIX counts hours west as positive, so QQQ-3 lies three hours east and QQQ+9:30 lies 34200
// seconds west.
TEST(BusHostTime, LocalTimeFollowsTheTimeZone)
{
    struct zone_case {
        const char* tz;
        long east_seconds;
    };
    const zone_case cases[] = {{"UTC0", 0}, {"QQQ-3", 3 * 3600}, {"QQQ+9:30", -(9 * 3600 + 1800)}};
    for (const zone_case& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        struct tm got, want;
        time_t before, after;
        // Repeats until both time stamps agree; otherwise a second ticking over during the call
        // would make the expected time ambiguous.
        do {
            before = time(nullptr);
            ASSERT_EQ(rtc_local_time(&got), 0);
            after = time(nullptr);
        } while (before != after);
        time_t shifted = before + c.east_seconds;
        gmtime_r(&shifted, &want);
        EXPECT_EQ(got.tm_year, want.tm_year) << c.tz;
        EXPECT_EQ(got.tm_mon, want.tm_mon) << c.tz;
        EXPECT_EQ(got.tm_mday, want.tm_mday) << c.tz;
        EXPECT_EQ(got.tm_wday, want.tm_wday) << c.tz;
        EXPECT_EQ(got.tm_hour, want.tm_hour) << c.tz;
        EXPECT_EQ(got.tm_min, want.tm_min) << c.tz;
        EXPECT_EQ(got.tm_sec, want.tm_sec) << c.tz;
    }
    // TZ is process-wide, so it is removed before other tests run.
    unsetenv("TZ");
    tzset();
}

} // namespace
