#include "FakeQoxIntegration.h"

#include <cstring>

namespace FakeQoxIntegration {

namespace {

Behaviour behaviour;
Record record;

template <typename Base>
class Counted : public Base {
public:
    Counted() { ++record.liveObjects; }
    int32_t AddRef() override { return ++count_; }
    int32_t Release() override
    {
        const int32_t count = --count_;
        if (count == 0) {
            delete this;
        }
        return count;
    }

protected:
    ~Counted() override { --record.liveObjects; }

private:
    int32_t count_ = 1;
};

class Mapping : public Counted<IQoxMappingObject> {};

class Service : public Counted<IQoxIntegrationService> {
public:
    int32_t CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc, IQoxMappingObject** mapping, int32_t,
                             int32_t) override
    {
        ++record.mappingLoads;
        record.lastMappingPath.assign(desc.path, strnlen(desc.path, sizeof(desc.path)));
        if (behaviour.mappingResult < 0) {
            return behaviour.mappingResult;
        }
        *mapping = new Mapping();
        return 0;
    }
};

} // namespace

void Reset(const Behaviour& next)
{
    behaviour = next;
    const int live = record.liveObjects;
    record = Record{};
    record.liveObjects = live;
}

Record& Seen()
{
    return record;
}

int32_t Entry(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>*, std::shared_ptr<System>*,
              std::shared_ptr<Breakpad>*, const wchar_t* resourcePath, IQoxIntegrationService** service,
              bool* switchableGraphics, bool* invalidDriver, bool*)
{
    ++record.entryCalls;
    record.resourcePath = resourcePath != nullptr ? resourcePath : L"";
    record.hadLog = log != nullptr && *log != nullptr;
    *switchableGraphics = behaviour.switchableGraphics;
    *invalidDriver = behaviour.invalidDriver;
    if (behaviour.giveService) {
        *service = new Service();
    }
    return behaviour.result;
}

} // namespace FakeQoxIntegration
