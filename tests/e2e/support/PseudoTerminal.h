#pragma once

// What the tests' modem programs share: the pseudo-terminal a modem lives on, and how the bytes it
// receives are shown to the test. Plain C++ and POSIX, for programs apart from Qt.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace emulated {

struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    std::string slavePath;

    // Makes the terminal; false (with the reason on standard error) when it cannot.
    bool open() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            std::perror("pseudo-terminal");
            return false;
        }
        slavePath = ::ptsname(master);
        // Held open here, so that the port may be closed and opened again by the line service without
        // the terminal hanging up; raw, as a serial line carries bytes.
        slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (slave < 0 || ::tcgetattr(slave, &settings) != 0) {
            std::perror(slavePath.c_str());
            return false;
        }
        ::cfmakeraw(&settings);
        ::tcsetattr(slave, TCSANOW, &settings);
        return true;
    }

    // The device goes away: whoever holds the port reads the end of it.
    void close() {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
        slave = master = -1;
    }
};

// Bytes as a line of text: printable ASCII as it stands, any other byte (and the backslash) as \xHH.
inline std::string printable(const std::string& bytes) {
    std::string text;
    char escaped[8];
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += char(c);
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

// Reads what standard input holds and hands each whole line to `handle`, keeping a part line in
// `input` for the next read; false at the end of the input.
template <typename Handle> bool takeCommands(std::string& input, Handle handle) {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    input.append(buffer, size_t(n));
    for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
        handle(input.substr(0, end));
    return true;
}

} // namespace emulated
