#pragma once

#include <memory>

#include <boost/container/small_vector.hpp>

class GraphElement;
class OutputPin;

// Connection points of the graph's elements. Pins point at each other and at
// their elements with plain pointers; the elements share ownership of them.
class InputPin {
public:
    explicit InputPin(GraphElement* owner) noexcept
        : owner_(owner)
    {
    }
    virtual ~InputPin() = default;

    InputPin(const InputPin&) = delete;
    InputPin& operator=(const InputPin&) = delete;

    // Clears what the pin carries; the connection stays.
    virtual void Disconnect() = 0;

    GraphElement* GetOwner() const noexcept { return owner_; }
    OutputPin* GetSource() const noexcept { return source_; }

private:
    friend void ConnectPins(const std::shared_ptr<InputPin>&, const std::shared_ptr<OutputPin>&);

    GraphElement* owner_;
    OutputPin* source_ = nullptr;
};

class OutputPin {
public:
    using Connections = boost::container::small_vector<InputPin*, 2>;

    explicit OutputPin(GraphElement* owner) noexcept
        : owner_(owner)
    {
    }
    virtual ~OutputPin() = default;

    OutputPin(const OutputPin&) = delete;
    OutputPin& operator=(const OutputPin&) = delete;

    virtual void Disconnect() = 0;

    GraphElement* GetOwner() const noexcept { return owner_; }
    const Connections& GetConnections() const noexcept { return connections_; }

private:
    friend void ConnectPins(const std::shared_ptr<InputPin>&, const std::shared_ptr<OutputPin>&);

    GraphElement* owner_;
    Connections connections_;
};

// Made once while a graph is built, never undone. A null pin is a
// programming error and ends the process.
void ConnectPins(const std::shared_ptr<InputPin>& input, const std::shared_ptr<OutputPin>& output);
