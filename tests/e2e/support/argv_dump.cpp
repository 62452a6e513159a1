// Test helper standing in for a program that the programs start (a forwarding program): records how
// it was started. argv[1] is the output path; it writes <out>.status (its pid, session id, the
// SigBlk/SigIgn lines of /proc/self/status, its open descriptors), then <out> (every argument after
// argv[1], each ended by NUL), each through a rename so a reader sees whole files.
#include <cstdio>
#include <fstream>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace {

bool writeFile(const std::string& path, const std::string& content) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << content;
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string out = argv[1];
    std::string status = "pid " + std::to_string(getpid()) + "\nsid " + std::to_string(getsid(0)) + "\n";
    std::ifstream proc("/proc/self/status");
    for (std::string line; std::getline(proc, line);) {
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0)
            status += line + "\n";
    }
    // Where each descriptor points (stdin first), to see what the starter let through.
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.')
                continue;
            char target[4096] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0)
                status += std::string("fd ") + entry->d_name + " " + target + "\n";
        }
        closedir(folder);
    }
    std::string arguments;
    for (int i = 2; i < argc; ++i) {
        arguments += argv[i];
        arguments += '\0';
    }
    if (!writeFile(out + ".status", status) || !writeFile(out, arguments))
        return 1;
    return 0;
}
