#pragma once

#include <QJsonObject>
#include <QString>

// One visual of a library folder, as the server lists it.
class MediaFile {
public:
    static constexpr int kHashLength = 32;
    static constexpr unsigned kMaxSlot = 255;

    // Fills the file from one file object of the listing; on false the file
    // keeps what it held.
    bool load(const QJsonObject& object);

    bool operator==(const MediaFile& other) const
    {
        return hash == other.hash && name == other.name && slot == other.slot;
    }

    QString hash;
    QString name;
    int slot = 0;
};
