// Test helper standing in for a forwarding program: writes every argument after argv[1], each ended
// by NUL, to the file argv[1] names, through a rename so a reader sees the whole file or none.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string out = argv[1];
    const std::string temporary = out + ".part";
    {
        std::ofstream file(temporary, std::ios::binary);
        for (int i = 2; i < argc; ++i)
            file << argv[i] << '\0';
        if (!file)
            return 1;
    }
    return std::rename(temporary.c_str(), out.c_str()) == 0 ? 0 : 1;
}
