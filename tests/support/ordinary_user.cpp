/*
 * Runs the check in place, or in a forked child when root, whose exit status carries the answer
 * back.
 */
#include "support/ordinary_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

bool as_ordinary_user(const std::function<bool()>& check) {
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The user id goes last: without root the groups could no longer be changed.
        const bool dropped =
            setgroups(0, nullptr) == 0 && setgid(ordinary_uid) == 0 && setuid(ordinary_uid) == 0;
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
