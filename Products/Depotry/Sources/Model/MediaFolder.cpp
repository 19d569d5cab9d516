/*
 * Builds a folder from its listing object and finds files by slot. Loading works on locals that
 * are moved into place at the end, so a single bad file refuses the whole folder.
 */
#include "Model/MediaFolder.h"

#include <QJsonArray>

#include <algorithm>

#include "Model/JsonSlot.h"

bool MediaFolder::load(const QJsonObject& object)
{
    const QJsonValue filesValue = object.value(QLatin1String("files"));
    const QJsonValue nameValue = object.value(QLatin1String("name"));
    const QJsonValue slotValue = object.value(QLatin1String("slot"));
    if (!filesValue.isArray() || !nameValue.isString()) {
        return false;
    }
    int newSlot = 0;
    if (!Depotry::ReadSlot(slotValue, kMaxSlot, newSlot)) {
        return false;
    }
    const QJsonArray array = filesValue.toArray();
    // Checked before any element is parsed: 256 files pass, 257 are refused.
    if (array.size() > kMaxFiles) {
        return false;
    }
    std::vector<MediaFile> newFiles;
    if (!Depotry::LoadObjects(array, newFiles)) {
        return false;
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(newFiles.begin(), newFiles.end(),
              [](const MediaFile& left, const MediaFile& right) { return left.hash < right.hash; });
    files = std::move(newFiles);
    name = nameValue.toString();
    slot = newSlot;
    return true;
}

int MediaFolder::getArrayIndexFromSlot(std::uint64_t wanted) const
{
    for (size_t index = 0; index < files.size(); ++index) {
        // Files are in hash order, so slots need a scan: with slots 5, 2 in that order, slot 2
        // gives index 1. Comparing in 64 bits keeps a large wanted value from wrapping onto a real
        // slot.
        if (static_cast<std::uint64_t>(files[index].slot) == wanted) {
            return static_cast<int>(index);
        }
    }
    return -1;
}
