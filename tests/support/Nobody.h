#pragma once
// The one way tests become the unprivileged user "nobody": root passes every
// permission check, so a case about a refused open or write runs its part in
// a process that has dropped to nobody first (a fork, or a child process
// between fork and exec).

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

struct TNobody {
    uid_t Uid;
    gid_t Gid;
};

// Looked up before the fork: getpwnam is not safe between fork and exec.
inline TNobody Nobody() {
    const passwd* user = ::getpwnam("nobody");
    if (!user) return {65534, 65534};
    return {user->pw_uid, user->pw_gid};
}

// Drops every group and becomes nobody for good; only calls that are safe
// between fork and exec. False when the process could not.
inline bool BecomeNobody(const TNobody& nobody) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(nobody.Gid, nobody.Gid, nobody.Gid) == 0 &&
           ::setresuid(nobody.Uid, nobody.Uid, nobody.Uid) == 0;
}
