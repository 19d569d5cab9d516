/*
 * Wraps a single ranger: its notifications come up through Update, and values set on the adapter
 * go down to it silently.
 */
#include "Services/Controllers/MultiChannelAdapterOne.h"

MultiChannelAdapterOne::MultiChannelAdapterOne(const ControllerRanger::Setup& ranger)
    : MultiChannelAdapter(L"temp")
    , ranger_(ranger)
{
    ranger_.AddObserver(this);
}

MultiChannelAdapterOne::~MultiChannelAdapterOne()
{
    Detach();
    ranger_.RemoveObserver(this);
}

void MultiChannelAdapterOne::Detach()
{
    ranger_.Detach();
}

void MultiChannelAdapterOne::SetValue(bool notify, float value)
{
    ExchangeValue(value);
    // The ranger clamps what the adapter stored as it is: after 1.5 the adapter holds 1.5 and the
    // ranger 1.
    ranger_.SetValue(false, value);
    if (notify) {
        SetChanged();
        NotifyIfChanged();
    }
}

void MultiChannelAdapterOne::Update(Observable* /*source*/, ObservableData* /*data*/)
{
    SetId(ranger_.GetId());
    ExchangeValue(ranger_.GetValue());
    SetChanged();
    NotifyIfChanged();
}
