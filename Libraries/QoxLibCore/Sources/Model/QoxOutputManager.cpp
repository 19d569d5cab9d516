#include "Model/QoxOutputManager.h"

#include <algorithm>
#include <sstream>

#include "Model/QoxOutputGroup.h"

QoxOutputManager::~QoxOutputManager()
{
    // Groups going away must not regenerate zones over a half-emptied map.
    canvas_.reset();
    for (QoxVirtualScreenSampling* sampling : samplingOrder_) {
        sampling->Release();
    }
    samplingOrder_.clear();
    for (auto& [id, group] : groups_) {
        group->Destroy();
        group->Release();
    }
    groups_.clear();
    service_ = nullptr;
}

bool QoxOutputManager::Init(GPU::GPUService* service)
{
    service_ = service;
    displaySettings_.reset(new GPU::DisplaySettings());
    canvas_ = std::make_unique<QoxCanvas>(*this);
    return true;
}

void QoxOutputManager::AspectRatioCanvasHasChanged()
{
    for (auto& [id, group] : groups_) {
        group->AspectRatioCanvasHasChanged();
    }
}

QoxOutputGroup* QoxOutputManager::CreateOutputGroup(bool draft)
{
    Qoxuid id = IDService::Instance().GenerateNewID();
    while (groups_.count(id) != 0) {
        id = IDService::Instance().GenerateNewID();
    }
    auto* group = new QoxOutputGroup(*this, id, draft);
    groups_.emplace(id, group);
    return group;
}

QoxOutputGroup* QoxOutputManager::GetOutputGroup(Qoxuid id) const
{
    const auto found = groups_.find(id);
    return found != groups_.end() ? found->second : nullptr;
}

void QoxOutputManager::GenerateVirtualScreenName(std::string& out) const
{
    GenerateVirtualScreenNameWithID("Surface", out);
}

void QoxOutputManager::GenerateVirtualScreenNameWithID(const std::string& base, std::string& out) const
{
    // A name takes N when it is the base, white space, then the number N.
    auto takes = [&base](const std::string& name, int n) {
        if (name.compare(0, base.size(), base) != 0) {
            return false;
        }
        size_t at = base.size();
        while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at])) != 0) {
            ++at;
        }
        size_t end = at;
        if (end < name.size() && (name[end] == '+' || name[end] == '-')) {
            ++end;
        }
        const size_t digits = end;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) {
            ++end;
        }
        if (end == digits) {
            return false;
        }
        return std::stoll(name.substr(at, std::min<size_t>(end - at, 12))) == n;
    };
    int n = 1;
    for (bool taken = true; taken && n <= 255;) {
        taken = std::any_of(samplingOrder_.begin(), samplingOrder_.end(), [&](const QoxVirtualScreenSampling* s) {
            return !s->IsRemoved() && takes(s->GetName(), n);
        });
        if (taken) {
            ++n;
        }
    }
    out = base + " " + std::to_string(n);
}

void QoxOutputManager::GenerateVirtualScreenCopyName(const std::string& source, std::string& out) const
{
    std::istringstream stream(source);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    std::string base;
    const bool nextToLastIsCopy =
        (words.size() == 1 && words[0] == "copy") || (words.size() >= 2 && words[words.size() - 2] == "copy");
    if (nextToLastIsCopy) {
        base = source.substr(0, source.find("copy") + 4);
    } else if (!words.empty() && words.back() == "copy") {
        for (const std::string& word : words) {
            base += (base.empty() ? "" : " ") + word;
        }
    } else {
        base = source + " copy";
    }
    GenerateVirtualScreenNameWithID(base, out);
}

void QoxOutputManager::AddVirtualScreenSamplingZOrder(QoxVirtualScreenSampling* sampling)
{
    if (sampling != nullptr) {
        sampling->AddRef();
        samplingOrder_.push_back(sampling);
    }
}

void QoxOutputManager::RemoveVirtualScreenSamplingZOrder(QoxVirtualScreenSampling* sampling)
{
    const auto found = std::find(samplingOrder_.begin(), samplingOrder_.end(), sampling);
    if (sampling == nullptr || found == samplingOrder_.end()) {
        return;
    }
    samplingOrder_.erase(found);
    sampling->Release();
}

void QoxOutputManager::RemoveVirtualScreenSamplingZOrderOfGroup(Qoxuid groupId)
{
    std::vector<QoxVirtualScreenSampling*> kept;
    for (QoxVirtualScreenSampling* sampling : samplingOrder_) {
        if (sampling->GetGroupId() == groupId) {
            sampling->Release();
        } else {
            kept.push_back(sampling);
        }
    }
    samplingOrder_ = std::move(kept);
}
