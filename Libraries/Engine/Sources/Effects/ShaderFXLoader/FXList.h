#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "System/Path.h"

class FXCore;

// The shader effects found in the built-in folder and then in the user's
// folder of the same name, in load order, each identifier once. The scan
// writes its report to the log.
class FXList {
public:
    // A description file larger than this is not parsed: no effect comes
    // near it, and a stray huge file must not exhaust memory at start-up.
    static constexpr std::size_t kMaxFileBytes = 16u * 1024 * 1024;

    FXList() = default;
    ~FXList();
    FXList(const FXList&) = delete;
    FXList& operator=(const FXList&) = delete;

    // Scans only an empty list; returns 0.
    int Scan(const Path& builtInFolder);
    void Clear();

    int GetCount() const noexcept { return static_cast<int>(cores_.size()); }
    std::shared_ptr<FXCore> GetAt(int index) const;
    std::shared_ptr<FXCore> FindById(uint32_t identifier) const;
    int AddCore(std::shared_ptr<FXCore> core);

private:
    // Appends the folder's "*.xml" files and logs their count.
    static void Browse(const Path& folder, std::vector<std::wstring>& files);
    void Load(const std::wstring& file);

    std::vector<std::shared_ptr<FXCore>> cores_;
};
