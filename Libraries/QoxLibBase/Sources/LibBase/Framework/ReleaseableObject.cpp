/*
 * Counts owners up and down; the last Release destroys the object and returns 0.
 */
#include "Framework/ReleaseableObject.h"

int32_t ReleaseableObject::AddRef()
{
    return ++refCount_;
}

int32_t ReleaseableObject::Release()
{
    if (refCount_ == 1) {
        refCount_ = 0;
        Destroy();
        delete this;
        return 0;
    }
    return --refCount_;
}
