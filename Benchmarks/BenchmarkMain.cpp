// The one entry point of every benchmark program.
#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Mesa's no-op driver, which takes the drawing out of the frame figures,
    // runs behind its threaded wrapper, which writes past its own blocks once
    // programs, masks or effects are drawn and destroyed: the process then
    // dies later, in the driver. Without the wrapper the GL calls stay on the
    // caller's thread, as they do with the software renderer the programs use.
    // Set before any GL context exists.
    if (std::getenv("GALLIUM_NOOP") != nullptr) {
        ::setenv("GALLIUM_THREAD", "0", 0);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
