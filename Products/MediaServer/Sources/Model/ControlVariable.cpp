/*
 * Keeps one float value in step with an attached stub and with its own observers. SetValue,
 * AttachStub and Update all store the value first and then go through OnValueChanged, which writes
 * to the stub and notifies. The updating_ flag marks a change that came in through Update, so it
 * is not sent back to the stub.
 */
#include "Model/ControlVariable.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "Controllers/VariableStub.h"

namespace {

// 2^24; above it a float skips integers, so 16777217 would become 16777216.
constexpr int32_t kLargestExactInteger = 16777216;

} // namespace

ControlVariable::ControlVariable(const wchar_t* name, FourCharCode code) noexcept
    : name_(name)
    , code_(code)
{
}

ControlVariable::ControlVariable(ControlVariable&& other)
    : value_(other.GetValue())
    , name_(other.name_)
    , code_(other.code_)
{
    // The constructor has copied the value already, but AttachStub replaces it with the stub's
    // current one. The source detaches first, so the two variables are not registered with the
    // stub at once.
    if (VariableStub* stub = other.stub_) {
        other.DetachStub();
        AttachStub(stub);
    }
}

ControlVariable& ControlVariable::operator=(const ControlVariable& other)
{
    if (this == &other) {
        return *this;
    }
    DetachStub();
    if (other.stub_ != nullptr) {
        AttachStub(other.stub_);
    }
    name_ = other.name_;
    code_ = other.code_;
    // Stored after AttachStub, so the other's value wins over the one just read from the stub.
    // This store does not notify.
    value_.exchange(other.GetValue(), std::memory_order_acq_rel);
    updating_ = other.updating_;
    return *this;
}

ControlVariable::~ControlVariable()
{
    // The stub holds a raw pointer to this observer, so it must be unregistered before the object
    // goes. The stub in turn must still exist here.
    DetachStub();
}

void ControlVariable::AddObserver(Observer* observer)
{
    try {
        ObservableBase::AddObserver(observer);
    } catch (const std::length_error&) {
        throw std::bad_alloc();
    }
}

void ControlVariable::RemoveObserver(Observer* observer)
{
    ObservableBase::RemoveObserver(observer);
}

void ControlVariable::AttachStub(VariableStub* stub)
{
    // Dropping the old stub first means that attaching the same stub again leaves one
    // registration, not two. A null stub therefore acts as a plain detach, without a notification.
    DetachStub();
    stub_ = stub;
    if (stub_ == nullptr) {
        return;
    }
    stub_->AddObserver(this);
    value_.exchange(stub_->GetValue(), std::memory_order_acq_rel);
    OnValueChanged();
}

void ControlVariable::DetachStub()
{
    if (stub_ != nullptr) {
        stub_->RemoveObserver(this);
        stub_ = nullptr;
    }
}

void ControlVariable::SetValue(float value)
{
    value_.exchange(value, std::memory_order_acq_rel);
    OnValueChanged();
}

void ControlVariable::SetIntegerValue(int32_t value)
{
    // Clamped before the conversion: 20000000 is stored as 16777216.
    SetValue(static_cast<float>(std::clamp(value, -kLargestExactInteger, kLargestExactInteger)));
}

void ControlVariable::Update(Observable* source, ObservableData* /*data*/)
{
    // Cleared again even when an observer throws, or the next model-side
    // write would not reach the stub.
    struct UpdatingScope {
        bool& flag;
        explicit UpdatingScope(bool& f) : flag(f) { flag = true; }
        ~UpdatingScope() { flag = false; }
    } scope(updating_);

    // The reference cast below reports a wrong type as std::bad_cast; a null source is given the
    // same exception instead of being dereferenced.
    if (source == nullptr) {
        throw std::bad_cast();
    }
    // The stub is the usual source: no type lookup for it.
    const Channel* stub = stub_;
    const Channel& channel = stub != nullptr && source == static_cast<const Observable*>(stub)
        ? *stub
        : dynamic_cast<const Channel&>(*source);
    value_.exchange(channel.GetValue(), std::memory_order_acq_rel);
    OnValueChanged();
}

void ControlVariable::OnValueChanged()
{
    if (!updating_ && stub_ != nullptr) {
        stub_->SetValue(false, GetValue());
    }
    SetChanged();
    NotifyObservers(nullptr);
}
