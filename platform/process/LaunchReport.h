#pragma once

namespace process {

// What startdetached writes on the report pipe: the program's pid, or the errno of a step that failed.
// One message is written whole in one write (far below PIPE_BUF), so the two processes' reports never
// interleave.
struct LaunchReport {
    enum Kind { Pid = 1, ExecError = 2, ForkError = 3 };
    int kind;
    long value;
};

} // namespace process
