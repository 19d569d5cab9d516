/*
 * Implements the manual reference counts of sources and their controllers, which hold references
 * to each other, and the release step that breaks this cycle.
 */
#include "Model/VisualSources/QoxSource.h"

#include "Log/ZelLog.h"

int32_t QoxSourceObject::Release()
{
    if (--refCount_ == 0) {
        Destroy();
        delete this;
        return 0;
    }
    return refCount_;
}

QoxSource::QoxSource(uint64_t id, ESOURCE_TYPE type, const std::wstring& path)
    : path_(path)
    , name_(path_.GetName())
    , type_(type)
    , id_(id)
{
}

QoxSource::~QoxSource() { QoxSource::Destroy(); }

void QoxSource::Destroy()
{
    ReleaseController();
    thumbnail_.reset();
}

void QoxSource::ReleaseController()
{
    if (QoxSourceController* controller = controller_) {
        // Cleared before the release, so a nested call finds null and cannot release twice.
        controller_ = nullptr;
        controller->Release();
    }
}

void QoxSource::Print() const { ZEL_LOG_INFO("Info: QoxSource: %llu", static_cast<unsigned long long>(id_)); }

QoxSourceController::QoxSourceController(ESOURCE_TYPE type, QoxSource* source)
    : source_(source)
    , sourceId_(source != nullptr ? source->GetId() : 0)
    , type_(type)
{
    if (source_ != nullptr) {
        source_->AddRef();
    }
}

QoxSourceController::~QoxSourceController() { QoxSourceController::Destroy(); }

void QoxSourceController::Destroy()
{
    if (QoxSource* source = source_) {
        source_ = nullptr;
        source->Release();
    }
}

int32_t QoxSourceController::Release()
{
    // At 2, only the caller and the source still hold the controller. The source lets go first,
    // which re-enters here with released_ set and brings the count to 1; the final line then takes
    // it to 0 and deletes the controller. Without this, the two objects would keep each other
    // alive.
    if (!released_ && GetRefCount() == 2 && source_ != nullptr) {
        released_ = true;
        source_->ReleaseController();
    }
    return QoxSourceObject::Release();
}
