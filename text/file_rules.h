#pragma once
// How the station opens the files it writes beside its journals: created
// create-only (never truncating what is there), appended without following
// a symbolic link, never waiting for a reader of a pipe put in their place
// nor taking a terminal put there as the controlling one.
#include <fcntl.h>

namespace vorn {

inline constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
inline constexpr int kCreateFlags = O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

}  // namespace vorn
