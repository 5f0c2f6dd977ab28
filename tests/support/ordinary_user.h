// Permissions that root passes over (a directory without write permission)
// hold for an ordinary user only: such a check runs as one.
#pragma once

#include <functional>

// The user id that runs the check when the tests run as root.
inline constexpr unsigned ordinary_uid = 65534;

// Runs check as an ordinary user and gives its answer: at once when the
// tests already run as one, otherwise in a child process that has given
// up root for ordinary_uid (everything the check touches must be open to
// that user). False when the child could not be run.
bool as_ordinary_user(const std::function<bool()>& check);
