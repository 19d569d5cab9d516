#include "Graph/SimpleElements/SubGraphElement.h"

#include "Graph/Base/GuardedCall.h"

SubGraphElement::~SubGraphElement()
{
    for (auto& child : children_) {
        child.reset();
    }
}

bool SubGraphElement::Init(const EngineContext& context)
{
    bool ok = true;
    for (auto& child : children_) {
        ok = child->Init(context) && ok;
    }
    return ok;
}

void SubGraphElement::Uninit()
{
    DisconnectPins();
    for (auto& child : children_) {
        child->Uninit();
    }
}

bool SubGraphElement::Start(const double& startTime)
{
    const double time = startTime;
    bool ok = true;
    for (auto& child : children_) {
        ok = child->Start(time) && ok;
    }
    return ok;
}

void SubGraphElement::Stop()
{
    for (auto& child : children_) {
        child->Stop();
    }
}

void SubGraphElement::BeforeFrame(double& elapsed)
{
    double time = elapsed;
    for (auto& child : children_) {
        child->ResetState();
        child->BeforeFrame(time);
    }
}

void SubGraphElement::ProcessElement()
{
    for (auto& child : children_) {
        if (child->IsOutput()) {
            GuardedCall("SubGraphElement", [&] { child->Process(); });
        }
    }
}

void SubGraphElement::AfterFrame()
{
    for (auto& child : children_) {
        child->ResetState();
        child->AfterFrame();
    }
}
