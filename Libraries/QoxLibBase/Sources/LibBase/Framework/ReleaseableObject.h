#pragma once

#include <cstdint>

// Intrusive reference count of the model objects. The creator holds the first
// reference; every further owner calls AddRef, every owner calls Release once,
// and the last Release runs Destroy and deletes the object. Not atomic: an
// object is used from one thread at a time.
class ReleaseableObject {
public:
    ReleaseableObject() = default;
    // The count belongs to the object, not to its value.
    ReleaseableObject(const ReleaseableObject&) {}
    ReleaseableObject& operator=(const ReleaseableObject&) { return *this; }

    virtual int32_t AddRef();
    int32_t Release();

protected:
    // Only Release deletes.
    virtual ~ReleaseableObject() = default;
    // Last words before deletion, while the whole object still exists.
    virtual void Destroy() = 0;

private:
    int32_t refCount_ = 1;
};
