// Test helper: writes its arguments, the program text first, each followed by
// a zero byte, to the file named by ZEL_RECORD_ARGUMENTS_FILE. The file is
// written under a temporary name and renamed, so it appears whole.

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* target = std::getenv("ZEL_RECORD_ARGUMENTS_FILE");
    if (target == nullptr) {
        return 2;
    }
    const std::string temporary = std::string(target) + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return 3;
    }
    for (int i = 0; i < argc; ++i) {
        std::fputs(argv[i], file);
        std::fputc('\0', file);
    }
    if (std::fclose(file) != 0 || std::rename(temporary.c_str(), target) != 0) {
        return 4;
    }
    return 0;
}
