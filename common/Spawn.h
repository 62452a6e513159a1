#pragma once

#include <sys/types.h>

namespace common {

// Starts the program at path with argv (ending in nullptr) without copying this process's memory as
// fork does: its standard input and error on /dev/null, its standard output on outFd, no signal
// blocked and every one handled by default whatever this process set for its own threads. The
// posix_spawn result: 0, or the error number.
int spawnQuietly(const char* path, char* const argv[], int outFd, pid_t* pid);

} // namespace common
