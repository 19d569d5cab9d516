#pragma once

#include <QByteArray>

namespace DepotryBench {

// A full library as the hub lists it: 256 folders of 255 files.
inline const QByteArray& FullListing()
{
    static const QByteArray listing = [] {
        QByteArray bytes = "{\"folders\":[";
        for (int folder = 0; folder < 256; ++folder) {
            bytes += (folder ? ",{\"slot\":" : "{\"slot\":") + QByteArray::number(folder) + ",\"name\":\"" +
                     QByteArray::number(folder).rightJustified(3, '0') + "_Folder\",\"files\":[";
            for (int file = 1; file <= 255; ++file) {
                const QByteArray hash = QByteArray::number(folder * 1000 + file, 16).rightJustified(32, '0');
                bytes += (file > 1 ? ",{\"slot\":" : "{\"slot\":") + QByteArray::number(file) + ",\"name\":\"" +
                         QByteArray::number(file).rightJustified(3, '0') + "_visual.mov\",\"hash\":\"" + hash + "\"}";
            }
            bytes += "]}";
        }
        bytes += "],\"hash\":\"" + QByteArray(32, 'a') + "\"}";
        return bytes;
    }();
    return listing;
}

} // namespace DepotryBench
