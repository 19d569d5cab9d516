/*
 * Reads one file object of a listing into locals and assigns the members only after the last
 * check, so a refused object changes nothing.
 */
#include "Model/MediaFile.h"

#include "Model/JsonSlot.h"

bool MediaFile::load(const QJsonObject& object)
{
    const QJsonValue hashValue = object.value(QLatin1String("hash"));
    const QJsonValue nameValue = object.value(QLatin1String("name"));
    const QJsonValue slotValue = object.value(QLatin1String("slot"));
    if (!hashValue.isString() || !nameValue.isString()) {
        return false;
    }
    int newSlot = 0;
    if (!Depotry::ReadSlot(slotValue, kMaxSlot, newSlot)) {
        return false;
    }
    QString newHash = hashValue.toString();
    // Only the length is tested, not which characters the hash holds.
    if (newHash.size() != kHashLength) {
        return false;
    }
    hash = std::move(newHash);
    name = nameValue.toString();
    slot = newSlot;
    return true;
}
