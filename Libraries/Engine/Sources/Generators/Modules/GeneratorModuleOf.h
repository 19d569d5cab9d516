#pragma once

#include <memory>
#include <string>

#include "Generators/GeneratorModule.h"

// A module whose only data is its library name, making processors of one class.
template <typename Processor, int8_t Level = 0>
class GeneratorModuleOf final : public GeneratorModule {
public:
    using GeneratorModule::GeneratorModule;
    std::unique_ptr<GeneratorModuleProcessor> CreateProcessor() override { return std::make_unique<Processor>(); }
    int8_t GetRequiredGPULevel() override { return Level; }
};
