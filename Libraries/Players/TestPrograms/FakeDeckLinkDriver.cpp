// A capture-card driver for the tests, loaded by path like the real one.
// The full variant lists four cards: two "Intensity Pro" with an input, then
// a "Mini Monitor" without one and a card that tells no name (with an input).
// FAKE_DECKLINK_NO_FACTORY exports no iterator factory;
// FAKE_DECKLINK_NULL_ITERATOR's factory answers none;
// FAKE_DECKLINK_FAILING_NEXT's iterator fails at once;
// FAKE_DECKLINK_REFUSED_INPUT's cards refuse the input interface.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Services/VisualSources/Camera/DeckLinkAPI.h"

namespace {

using namespace DeckLinkAPI;

bool SameId(const InterfaceId& a, const InterfaceId& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

template <typename Base>
class Counted : public Base {
public:
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override
    {
        const uint32_t left = --count_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    std::atomic<uint32_t> count_{1};
};

class Input final : public Counted<IDeckLinkInput> {
public:
    HRESULT QueryInterface(const InterfaceId& id, void** object) override
    {
        if (SameId(id, kInputId) || SameId(id, kUnknownId)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class Card final : public Counted<IDeckLink> {
public:
    Card(const char* name, bool input)
        : name_(name)
        , input_(input)
    {
    }
    HRESULT QueryInterface(const InterfaceId& id, void** object) override
    {
        *object = nullptr;
#ifdef FAKE_DECKLINK_REFUSED_INPUT
        const bool input = false;
#else
        const bool input = input_;
#endif
        if (SameId(id, kInputId) && input) {
            *object = static_cast<IDeckLinkInput*>(new Input());
            return S_OK;
        }
        if (SameId(id, kUnknownId)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HRESULT GetModelName(const char** name) override
    {
        if (name_ == nullptr) {
            *name = nullptr;
            return S_OK;
        }
        *name = strdup(name_);
        return S_OK;
    }

private:
    const char* name_;
    bool input_;
};

class Iterator final : public Counted<IDeckLinkIterator> {
public:
    HRESULT QueryInterface(const InterfaceId&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Next(IDeckLink** device) override
    {
        *device = nullptr;
#ifdef FAKE_DECKLINK_FAILING_NEXT
        return E_FAIL;
#else
        struct Listed {
            const char* name;
            bool input;
        };
        static const Listed cards[] = {
            {"Intensity Pro", true}, {"Intensity Pro", true}, {"Mini Monitor", false}, {nullptr, true}};
        if (next_ >= sizeof cards / sizeof cards[0]) {
            return E_FAIL;
        }
        const Listed& card = cards[next_++];
        *device = new Card(card.name, card.input);
        return S_OK;
#endif
    }

private:
    size_t next_ = 0;
};

} // namespace

#ifndef FAKE_DECKLINK_NO_FACTORY
extern "C" __attribute__((visibility("default"))) IDeckLinkIterator* CreateDeckLinkIteratorInstance_0002()
{
#ifdef FAKE_DECKLINK_NULL_ITERATOR
    return nullptr;
#else
    return new Iterator();
#endif
}
#endif
