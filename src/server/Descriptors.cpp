/*
 * Reads the process's soft limit of open descriptors and tries to lift it to the hard limit.
 */
#include "server/Descriptors.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sys/resource.h>

namespace {

// No limit, or one above INT_MAX, becomes INT_MAX, because a plain cast could turn it negative;
// 1024 stays 1024.
int Clamped(rlim_t limit) {
    return limit == RLIM_INFINITY || limit > rlim_t(INT_MAX) ? INT_MAX : int(limit);
}

} // namespace

int RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == limit.rlim_max) return DescriptorLimit();
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
        // An unlimited hard limit is still bounded by the kernel (fs.nr_open).
        if (std::FILE* in = std::fopen("/proc/sys/fs/nr_open", "r")) {
            long most = 0;
            if (std::fscanf(in, "%ld", &most) == 1 && most > 0) {
                raised.rlim_cur = std::min(limit.rlim_max, rlim_t(most));
                setrlimit(RLIMIT_NOFILE, &raised);
            }
            std::fclose(in);
        }
    }
    // Read anew from the system, so the result is the limit in force whether or not the calls
    // above succeeded.
    return DescriptorLimit();
}

int DescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return INT_MAX;
    return Clamped(limit.rlim_cur);
}
