#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

#include "Model/MediaFile.h"

// One folder of a server's library. Its files are held in hash order, so two
// folders with the same files compare equal element by element whatever
// order the server listed them in.
class MediaFolder {
public:
    static constexpr unsigned kMaxSlot = 256;
    static constexpr int kMaxFiles = 256;

    // Fills the folder from one folder object of the listing; on false the
    // folder keeps what it held.
    bool load(const QJsonObject& object);

    // Position in files of the first file in this slot, or -1.
    int getArrayIndexFromSlot(std::uint64_t slot) const;

    std::vector<MediaFile> files;
    QString name;
    int slot = 0;
};

Q_DECLARE_METATYPE(MediaFolder)
