/*
 * Links two pins both ways, so an input finds its source and an output finds its inputs.
 */
#include "Graph/Base/GraphPins.h"

#include <cstdio>
#include <cstdlib>

void ConnectPins(const std::shared_ptr<InputPin>& input, const std::shared_ptr<OutputPin>& output)
{
    if (!input || !output) {
        std::fputs("ConnectPins: null pin\n", stderr);
        std::abort();
    }
    output->connections_.push_back(input.get());
    input->source_ = output.get();
}
