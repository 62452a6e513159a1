// A voice modem on a pseudo-terminal, for the tests of the serial caller-ID path: the line service
// opens the terminal's slave as its serial port, and the test plays the modem on standard input.
//
// Started, it prints "PTY <slave path>". Then it takes one command a line on standard input:
//   REPLY OK|ERROR|NONE ...  the answers to the next AT commands, in order; the last one stays
//                           (OK at start). NONE answers nothing.
//   SEND <hex bytes>        writes the bytes to the port as they are: modem lines, DLE sequences.
//   SYNC                    prints "SYNC": every command before it has been taken.
// Every command the port sends, up to its CR, is printed as "AT <command>", bytes outside printable
// ASCII as \xHH. The end of standard input ends the program.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "PseudoTerminal.h"

namespace {

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long byte = std::strtol(pair.c_str(), &end, 16);
        if (*end == '\0')
            bytes += char(byte);
    }
    return bytes;
}

struct Modem {
    int master = -1;
    std::deque<std::string> replies{"OK"};
    std::string command;

    void answer() {
        const std::string reply = replies.front();
        if (replies.size() > 1)
            replies.pop_front();
        if (reply != "NONE")
            writeAll(master, "\r\n" + reply + "\r\n");
    }

    void fromPort(const char* data, ssize_t n) {
        for (ssize_t i = 0; i < n; ++i) {
            if (data[i] != '\r') {
                command += data[i];
                continue;
            }
            std::printf("AT %s\n", emulated::printable(command).c_str());
            std::fflush(stdout);
            command.clear();
            answer();
        }
    }

    void fromTest(const std::string& line) {
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (word == "REPLY") {
            replies.clear();
            size_t from = 0;
            while (from < rest.size()) {
                const size_t end = rest.find(' ', from);
                const std::string answer = rest.substr(from, end == std::string::npos ? end : end - from);
                if (!answer.empty())
                    replies.push_back(answer);
                from = end == std::string::npos ? rest.size() : end + 1;
            }
            if (replies.empty())
                replies.push_back("OK");
        } else if (word == "SEND") {
            writeAll(master, fromHex(rest));
        } else if (word == "SYNC") {
            std::printf("SYNC\n");
            std::fflush(stdout);
        }
    }
};

} // namespace

int main() {
    Modem modem;
    emulated::PseudoTerminal terminal;
    if (!terminal.open())
        return 1;
    modem.master = terminal.master;
    std::printf("PTY %s\n", terminal.slavePath.c_str());
    std::fflush(stdout);

    std::string input;
    char buffer[4096];
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {modem.master, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(modem.master, buffer, sizeof buffer);
            if (n > 0)
                modem.fromPort(buffer, n);
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) &&
            !emulated::takeCommands(input, [&modem](const std::string& line) { modem.fromTest(line); }))
            break;
    }
    terminal.close();
    return 0;
}
