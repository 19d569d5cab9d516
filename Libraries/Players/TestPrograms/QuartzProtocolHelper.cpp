// Answers the composition helper protocol for tests, in place of a real
// composition runtime. Started as [path, "-g", "-i"]; commands arrive on
// standard input, answers go to standard output (or standard error).
//
// The file named by LOAD is a description, one directive a line ('#' starts
// a comment line):
//
//   input <index> <key> <type word> <minimum> <maximum>
//                          one INPUT_VAR answer (listed in file order)
//   count <n>              the NUM_INPUTS answer (default: the input lines)
//   has-input <v>          the HAS_INPUT answer (default 1)
//   record <path>          every byte read from standard input is appended
//                          to <path>; "<path>.pid" gets "pid <n>" and
//                          "args <arguments>" lines at start-up
//   split                  each answer is written in two pieces, 20 ms apart
//   stderr                 answers go to standard error
//   wrong-frame            RNDR answers carry the frame number + 1000
//   zero-id-from <n>       RNDR answers from frame n carry surface id 0
//   silent-from <n>        no RNDR answer from frame n on
//   silent-handshake       no HAS_INPUT answer
//   exit-at-frame <n>      ends, without answering, when RNDR n arrives
//   output-size <w> <h>    output surfaces of that size (default: LOAD's)
//   output invert          the output is the input surface inverted
//   fill <b> <g> <r> <a>   the output colour without an input surface
//
// Output frames rotate through four shared surfaces, each kept until it is
// reused. Surfaces hold the picture's bottom row first, as the client lays
// them out; the inverted output keeps the input's rows where they are.
// Unless inverting, the first row starts with data pixels (each value
// 32-bit little-endian over blue, green, red, alpha): 0 the frame number,
// 1 the time in milliseconds, 2 the input's mean colour (b, g, r, a bytes),
// 3 the last SET_DOUBLE value x 1000, 4 the last SET_INTEGER value, 5 the
// number of SET commands so far; every other pixel has the input's mean
// colour, or the fill colour without an input.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FrameSharing/SharedSurface.h"
#include "System/HexText.h"

namespace {

struct Input {
    std::string index;
    std::string key;
    std::string type;
    std::string minimum;
    std::string maximum;
};

struct Description {
    std::vector<Input> inputs;
    int count = -1;
    int hasInput = 1;
    std::string record;
    bool split = false;
    bool toStderr = false;
    bool wrongFrame = false;
    long zeroIdFrom = -1;
    long silentFrom = -1;
    bool silentHandshake = false;
    long exitAtFrame = -1;
    int outputWidth = 0;
    int outputHeight = 0;
    bool invert = false;
    std::array<uint8_t, 4> fill = {0x20, 0x40, 0x80, 0xFF};
};

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    HexDecode(hex, bytes);
    return bytes;
}

Description Read(const std::string& path)
{
    Description description;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string directive;
        words >> directive;
        if (directive.empty() || directive[0] == '#') {
            continue;
        }
        if (directive == "input") {
            Input input;
            words >> input.index >> input.key >> input.type >> input.minimum >> input.maximum;
            description.inputs.push_back(input);
        } else if (directive == "count") {
            words >> description.count;
        } else if (directive == "has-input") {
            words >> description.hasInput;
        } else if (directive == "record") {
            words >> description.record;
        } else if (directive == "split") {
            description.split = true;
        } else if (directive == "stderr") {
            description.toStderr = true;
        } else if (directive == "wrong-frame") {
            description.wrongFrame = true;
        } else if (directive == "zero-id-from") {
            words >> description.zeroIdFrom;
        } else if (directive == "silent-from") {
            words >> description.silentFrom;
        } else if (directive == "silent-handshake") {
            description.silentHandshake = true;
        } else if (directive == "exit-at-frame") {
            words >> description.exitAtFrame;
        } else if (directive == "output-size") {
            words >> description.outputWidth >> description.outputHeight;
        } else if (directive == "output") {
            std::string how;
            words >> how;
            description.invert = how == "invert";
        } else if (directive == "fill") {
            for (uint8_t& byte : description.fill) {
                int value = 0;
                words >> value;
                byte = static_cast<uint8_t>(value);
            }
        }
    }
    if (description.count < 0) {
        description.count = static_cast<int>(description.inputs.size());
    }
    return description;
}

class Helper {
public:
    explicit Helper(std::string arguments)
        : arguments_(std::move(arguments))
    {
    }

    // False once the helper is to end.
    bool Take(const std::string& bytes)
    {
        received_ += bytes;
        Record(bytes);
        pending_ += bytes;
        size_t start = 0;
        for (size_t i = 0; i < pending_.size(); ++i) {
            if (pending_[i] == '#') {
                if (i > start) {
                    fields_.push_back(pending_.substr(start, i - start));
                }
                start = i + 1;
            }
        }
        pending_.erase(0, start);
        while (Step()) {
        }
        // EXIT has no closing '#'.
        return !exiting_ && !(fields_.empty() && pending_ == "EXIT");
    }

private:
    void Record(const std::string& bytes)
    {
        if (!description_.record.empty()) {
            std::ofstream(description_.record, std::ios::app | std::ios::binary) << bytes;
        }
    }

    void Answer(const std::string& text)
    {
        const int descriptor = description_.toStderr ? STDERR_FILENO : STDOUT_FILENO;
        if (!description_.split || text.size() < 2) {
            Write(descriptor, text);
            return;
        }
        const size_t half = text.size() / 2;
        Write(descriptor, text.substr(0, half));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Write(descriptor, text.substr(half));
    }

    static void Write(int descriptor, const std::string& text)
    {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
            if (written <= 0) {
                return;
            }
            done += static_cast<size_t>(written);
        }
    }

    // Runs the first command when all its fields have come.
    bool Step()
    {
        if (fields_.empty()) {
            return false;
        }
        const std::string word = fields_.front();
        size_t need = 0;
        if (word == "PARENT" || word == "WIDTH" || word == "HEIGHT" || word == "LOAD") {
            need = 1;
        } else if (word == "RNDR") {
            need = 3;
        } else if (word == "SET_DOUBLE" || word == "SET_INTEGER" || word == "SET_STRING") {
            need = 2;
        } else if (word == "SET_COLOR") {
            need = 4;
        } else if (word == "SET_DOUBLE_TABLE") {
            need = fields_.size() >= 3 ? 2 + static_cast<size_t>(std::max(0L, std::strtol(fields_[2].c_str(), nullptr, 10))) : 2;
        } else if (word == "EXIT") {
            exiting_ = true;
            fields_.clear();
            return false;
        }
        if (fields_.size() < need + 1) {
            return false;
        }
        std::vector<std::string> command(fields_.begin(), fields_.begin() + static_cast<long>(need) + 1);
        fields_.erase(fields_.begin(), fields_.begin() + static_cast<long>(need) + 1);
        Run(command);
        return !exiting_;
    }

    void Run(const std::vector<std::string>& command)
    {
        const std::string& word = command[0];
        if (word == "WIDTH") {
            width_ = std::atoi(command[1].c_str());
        } else if (word == "HEIGHT") {
            height_ = std::atoi(command[1].c_str());
        } else if (word == "LOAD") {
            description_ = Read(FromHex(command[1]));
            Record(received_);
            if (!description_.record.empty()) {
                std::ofstream(description_.record + ".pid")
                    << "pid " << ::getpid() << "\nargs " << arguments_ << "\n";
            }
            if (description_.outputWidth <= 0) {
                description_.outputWidth = width_;
                description_.outputHeight = height_;
            }
        } else if (word == "HAS_INPUT") {
            if (!description_.silentHandshake) {
                Answer("#HAS_INPUT#" + std::to_string(description_.hasInput) + "#");
            }
        } else if (word == "NUM_INPUTS") {
            std::string text = "#NUM_INPUTS#" + std::to_string(description_.count) + "#";
            for (const Input& input : description_.inputs) {
                text += "#INPUT_VAR#" + input.index + "#" + HexEncode(input.key) + "#" + input.type + "#" +
                        input.minimum + "#" + input.maximum + "#";
            }
            Answer(text);
        } else if (word == "RNDR") {
            Render(std::strtod(command[1].c_str(), nullptr),
                   static_cast<uint32_t>(std::strtoul(command[2].c_str(), nullptr, 10)),
                   std::strtol(command[3].c_str(), nullptr, 10));
        } else if (word == "SET_DOUBLE") {
            lastDouble_ = std::strtod(command[2].c_str(), nullptr);
            ++sets_;
        } else if (word == "SET_INTEGER") {
            lastInteger_ = std::strtol(command[2].c_str(), nullptr, 10);
            ++sets_;
        } else if (word.rfind("SET_", 0) == 0) {
            ++sets_;
        }
    }

    void Render(double time, uint32_t inputId, long frame)
    {
        if (description_.exitAtFrame >= 0 && frame >= description_.exitAtFrame) {
            exiting_ = true;
            return;
        }
        if (description_.silentFrom >= 0 && frame >= description_.silentFrom) {
            return;
        }
        const int width = description_.outputWidth;
        const int height = description_.outputHeight;
        std::unique_ptr<FrameSharing::SharedSurface>& slot = surfaces_[next_++ % surfaces_.size()];
        if (!slot || slot->GetWidth() != width || slot->GetHeight() != height) {
            slot = FrameSharing::SharedSurface::Create(width, height);
        }
        if (!slot) {
            return;
        }
        // The client keeps one input surface for its life.
        if (!input_ || input_->GetId() != inputId) {
            input_ = FrameSharing::SharedSurface::Lookup(inputId);
        }
        const std::unique_ptr<FrameSharing::SharedSurface>& input = input_;
        std::array<uint8_t, 4> colour = description_.fill;
        std::array<uint8_t, 4> mean = {0, 0, 0, 0};
        if (input) {
            std::array<uint64_t, 4> sums = {0, 0, 0, 0};
            const size_t pixels = static_cast<size_t>(input->GetWidth()) * static_cast<size_t>(input->GetHeight());
            const uint8_t* bytes = input->GetPixels();
            for (size_t i = 0; i < pixels * 4; i += 4) {
                sums[0] += bytes[i];
                sums[1] += bytes[i + 1];
                sums[2] += bytes[i + 2];
                sums[3] += bytes[i + 3];
            }
            for (size_t c = 0; c < 4; ++c) {
                mean[c] = static_cast<uint8_t>((sums[c] + pixels / 2) / pixels);
            }
            colour = mean;
        }
        uint8_t* out = slot->GetPixels();
        const bool sameSize = input && input->GetWidth() == width && input->GetHeight() == height;
        if (description_.invert && sameSize) {
            const uint8_t* source = input->GetPixels();
            const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
            // Blue, green and red inverted, alpha kept (little-endian words).
            for (size_t i = 0; i < pixels; ++i) {
                uint32_t value = 0;
                std::memcpy(&value, source + i * 4, 4);
                value ^= 0x00FFFFFFU;
                std::memcpy(out + i * 4, &value, 4);
            }
        }
        for (int y = 0; y < height && !(description_.invert && sameSize); ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = out + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
                if (description_.invert && input) {
                    const int sx = x * input->GetWidth() / width;
                    const int sy = y * input->GetHeight() / height;
                    const uint8_t* source = input->GetPixels() + (static_cast<size_t>(sy) * static_cast<size_t>(input->GetWidth()) + static_cast<size_t>(sx)) * 4;
                    pixel[0] = static_cast<uint8_t>(255 - source[0]);
                    pixel[1] = static_cast<uint8_t>(255 - source[1]);
                    pixel[2] = static_cast<uint8_t>(255 - source[2]);
                    pixel[3] = source[3];
                } else {
                    std::copy(colour.begin(), colour.end(), pixel);
                }
            }
        }
        if (!description_.invert) {
            const uint32_t data[6] = {static_cast<uint32_t>(frame), static_cast<uint32_t>(std::lround(time * 1000.0)),
                                      static_cast<uint32_t>(mean[0] | (mean[1] << 8) | (mean[2] << 16) |
                                                            (static_cast<uint32_t>(mean[3]) << 24)),
                                      static_cast<uint32_t>(std::lround(lastDouble_ * 1000.0)),
                                      static_cast<uint32_t>(lastInteger_), static_cast<uint32_t>(sets_)};
            for (int i = 0; i < 6 && i < width; ++i) {
                for (int b = 0; b < 4; ++b) {
                    out[i * 4 + b] = static_cast<uint8_t>(data[i] >> (8 * b));
                }
            }
        }
        uint32_t id = slot->GetId();
        if (description_.zeroIdFrom >= 0 && frame >= description_.zeroIdFrom) {
            id = 0;
        }
        const long answered = description_.wrongFrame ? frame + 1000 : frame;
        Answer("#RNDR#" + std::to_string(id) + "#" + std::to_string(answered) + "#");
    }

    std::string arguments_;
    Description description_;
    std::string received_;
    std::string pending_;
    std::vector<std::string> fields_;
    int width_ = 0;
    int height_ = 0;
    double lastDouble_ = 0.0;
    long lastInteger_ = 0;
    long sets_ = 0;
    bool exiting_ = false;
    std::array<std::unique_ptr<FrameSharing::SharedSurface>, 4> surfaces_;
    std::unique_ptr<FrameSharing::SharedSurface> input_;
    size_t next_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            arguments += ' ';
        }
        arguments += argv[i];
    }
    Helper helper(arguments);
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0) {
            break;
        }
        if (!helper.Take(std::string(buffer, static_cast<size_t>(count)))) {
            break;
        }
    }
    return 0;
}
