/*
 * Moves many objects with one change of the server's mapping. Window centres are edited in a copy,
 * the copy is written back once, and the new placements are announced after that. Templates wait
 * until last and go through SetObjectPosition, because writing the older copy back afterwards
 * would undo their moves.
 */
#include "Devices/DeviceManager.h"

void DeviceManager::SetObjectPositions(const QList<QPersistentModelIndex>& indexes,
                                       const std::vector<CenterPosition>& positions)
{
    std::lock_guard lock(mutex_);
    if (!server_) {
        return;
    }
    Quorl::QuorlMapping mapping = server_->GetMapping();
    std::vector<std::pair<int64_t, Placement>> moved;
    std::vector<int> templates;
    // Lists of unequal length are cut to the shorter, so surplus entries are ignored.
    const int count = std::min(static_cast<int>(indexes.size()), static_cast<int>(positions.size()));
    for (int i = 0; i < count; ++i) {
        const auto key = KeyOf(indexes[i]);
        if (!key) {
            continue;
        }
        // A template lays out its cells: one at a time.
        if (key->templateId > 0) {
            templates.push_back(i);
            continue;
        }
        const CenterPosition& position = positions[static_cast<size_t>(i)];
        bool found = false;
        for (auto& window : mapping.windows) {
            if (!Matches(window, *key)) {
                continue;
            }
            window.centreX = Sub(position.x);
            window.centreY = Sub(position.y);
            // Each matching window moves, but only the first is announced, so an object is
            // announced once per entry.
            if (!found) {
                moved.emplace_back(GetUniqueID(indexes[i]),
                                   Placement{window.centreX, window.centreY, window.mapWidth, window.mapHeight,
                                             window.rotation, window.horizontalFlip, window.verticalFlip});
                found = true;
            }
        }
    }
    if (!moved.empty()) {
        server_->SetMapping(std::move(mapping));
    }
    for (const auto& [id, placement] : moved) {
        AnnouncePlacement(id, placement);
    }
    for (int i : templates) {
        SetObjectPosition(indexes[i], positions[static_cast<size_t>(i)]);
    }
}
