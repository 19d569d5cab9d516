#pragma once

// What the movie benchmarks share: a folder of the run for the movies they
// write, and the ffmpeg program decoding a file to the null muxer as the
// reference their figures stand beside.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// A folder of this run, removed at exit.
struct BenchmarkRunFolder {
    explicit BenchmarkRunFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~BenchmarkRunFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchmarkRunFolder(const BenchmarkRunFolder&) = delete;
    BenchmarkRunFolder& operator=(const BenchmarkRunFolder&) = delete;

    std::filesystem::path path;
};

// The times of ffmpeg's -benchmark line, in seconds; -1 when it did not run.
struct FFmpegDecodeTimes {
    double real = -1.0;
    double cpu = -1.0;  // user and system time of all its threads
};

// `ffmpeg <threading> -i <path> <output> -f null -`; threading is a list of
// decoder options ("-threads 16 -thread_type slice") or empty for ffmpeg's
// default, output a list of output options ("-pix_fmt bgra" for pictures
// delivered as a player delivers them) or empty for the decoder's own.
inline FFmpegDecodeTimes DecodeWithFFmpeg(const std::string& path, const std::string& threading,
                                          const std::string& output = "")
{
    const std::string command = "ffmpeg -hide_banner -nostdin -nostats -loglevel info -benchmark " + threading +
                                " -i '" + path + "' " + output + " -f null - 2>&1";
    FFmpegDecodeTimes times;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return times;
    }
    char line[512];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        const char* user = std::strstr(line, "utime=");
        const char* system = std::strstr(line, "stime=");
        const char* real = std::strstr(line, "rtime=");
        if (real != nullptr) {
            times.real = std::atof(real + 6);
        }
        if (user != nullptr && system != nullptr) {
            times.cpu = std::atof(user + 6) + std::atof(system + 6);
        }
    }
    pclose(pipe);
    return times;
}
