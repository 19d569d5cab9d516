#pragma once

#include <cstdint>
#include <string>

#include <boost/container/small_vector.hpp>

#include "Engine/Graph/Core/GraphCorePin.h"

// A node of the pull graph: processed at most once per frame, after the
// elements connected to its input pins.
class GraphCoreElement : public GraphCoreObject {
public:
    enum ProcessState : int32_t { kNotProcessed = 0, kProcessing = 1, kProcessed = 2 };
    using PinList = boost::container::small_vector<boost::intrusive_ptr<GraphCorePin>, 4>;

    GraphCoreElement(const GraphCoreInitParams& params, std::string name);
    ~GraphCoreElement() override;

    void Destroy() override;
    virtual void ClearState() { processState_ = kNotProcessed; }
    // Pulls the connected upstream elements, then draws this one.
    virtual void Process(const double& time);
    virtual bool Init() = 0;
    virtual void BeforeFrame(const double& time) = 0;
    virtual void ProcessFrame(const double& time) = 0;
    virtual void AfterFrame(const double& time) = 0;
    // Terminal elements are processed by the graph itself; the others only
    // when a downstream element pulls them.
    virtual bool IsTerminal() { return false; }

    void AddPin(GraphCorePin& pin);
    void DisconnectPins();
    void Print() const;

    const PinList& GetPins() const { return pins_; }
    int32_t GetProcessState() const { return processState_; }
    const std::string& GetName() const { return name_; }

private:
    PinList pins_;
    int32_t processState_ = kNotProcessed;
    std::string name_;
};

// The graph's elements in the order they were added.
class GraphCore : public GraphCoreObject {
public:
    explicit GraphCore(const GraphCoreInitParams& params) : GraphCoreObject(params) {}
    ~GraphCore() override;

    void Destroy() override { RemoveGraphElements(); }
    virtual void ProcessFrame(const double& time);

    void AddGraphElement(GraphCoreElement& element);
    void RemoveGraphElement(GraphCoreElement& element);
    void RemoveGraphElements();
    static bool Connect(GraphCorePin& input, GraphCorePin& output) { return GraphCorePin::Connect(input, output); }
    void Print() const;

    const auto& GetElements() const { return elements_; }

private:
    boost::container::small_vector<boost::intrusive_ptr<GraphCoreElement>, 16> elements_;
};
