#pragma once

#include <atomic>
#include <cstdint>

#include "Model/FourCharCode.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/Observer.h"

class VariableStub;

// One named control value of the show model (a layer or master parameter).
// It may follow one stub of the control room, so controllers drive it, and
// it writes its own changes back into that stub without echo. Every write
// notifies its observers, even of an unchanged value.
//
// The value is an atomic word that any thread may read. The observer list is
// not locked: the owner registers its observers before other threads see the
// variable.
class ControlVariable : public ObservableBase<ObserverFixedVector<2>>, public Observer {
public:
    // name must outlive the variable (a literal); it is not copied.
    ControlVariable(const wchar_t* name, FourCharCode code) noexcept;
    // Moving into the owner's table takes the stub attachment over: the source
    // stops following its stub and this variable follows it. Observers stay
    // with the source.
    ControlVariable(ControlVariable&& other);
    ControlVariable(const ControlVariable&) = delete;
    // Follows the other's stub too (which notifies), then takes its name,
    // code, value and updating flag. This variable's observers stay.
    ControlVariable& operator=(const ControlVariable& other);
    ~ControlVariable() override;

    // At most two; a third throws std::bad_alloc and leaves the two in place.
    void AddObserver(Observer* observer) override;
    void RemoveObserver(Observer* observer) override;

    // Follows the stub, taking its current value (which notifies once).
    void AttachStub(VariableStub* stub);
    void DetachStub();
    VariableStub* GetStub() const noexcept { return stub_; }

    float GetValue() const noexcept { return value_.load(std::memory_order_acquire); }
    void SetValue(float value);
    // Clamped to +-2^24, the integers a float holds exactly.
    void SetIntegerValue(int32_t value);

    const wchar_t* GetName() const noexcept { return name_; }
    FourCharCode GetCode() const noexcept { return code_; }

protected:
    // The stub notified: take its value without writing it back. A source
    // that is no Channel throws std::bad_cast.
    void Update(Observable* source, ObservableData* data) override;
    // Writes the value into the stub silently (unless it came from there),
    // then notifies the observers.
    virtual void OnValueChanged();

private:
    std::atomic<float> value_{0.0f};
    VariableStub* stub_ = nullptr;
    const wchar_t* name_;
    FourCharCode code_;
    bool updating_ = false;
};
