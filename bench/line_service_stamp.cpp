// Stands in for the line service in a benchmark's program folder: appends the monotonic clock of its
// start to <program folder>/.started, then becomes the line service itself, with the same arguments.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    (void)argc;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* home = std::getenv("VELLUMOR_HOME");
    if (!home)
        return 2;
    if (FILE* started = std::fopen((std::string(home) + "/.started").c_str(), "a")) {
        std::fprintf(started, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec);
        std::fclose(started);
    }
    argv[0] = const_cast<char*>(VELLUMOR_LINE_SERVICE);
    ::execv(VELLUMOR_LINE_SERVICE, argv);
    return 1;
}
