#pragma once

#include <map>
#include <string>

#include "System/Path.h"
#include "System/T_Singleton.h"

class EffectLibrary;

// One composition input offered as an effect parameter.
struct QuartzComposerParameter {
    std::wstring key;
    std::wstring inputName;
    std::wstring displayName;
    float minimum = 0.0F;
    float maximum = 1.0F;
    int32_t type = 0;
};

// By "param0" ... "param3": the order of the map is the parameter order.
using QuartzComposerParameterTable = std::map<std::wstring, QuartzComposerParameter>;

// Offers compositions as effects: the system list file and the user's folder.
// Each composition is test-loaded once in a helper process to learn its
// inputs. Without the helper nothing is read and no effect is added.
class QuartzComposerEffectLoader : public T_Singleton<QuartzComposerEffectLoader> {
public:
    ~QuartzComposerEffectLoader() override = default;

    static QuartzComposerEffectLoader* GetInstance() { return Instance(); }

    // Not owned. Always true.
    bool SetLibrary(EffectLibrary* library) noexcept
    {
        library_ = library;
        return true;
    }
    void ClearLibrary() noexcept { library_ = nullptr; }
    // The list file's "Effects" element names compositions by "path".
    bool LoadSystemEffects(const Path& listFile);
    // Every "*.qtz" of the folder.
    bool LoadUserEffects(const Path& folder);
    void LoadEffect(EffectLibrary* library, const std::wstring& category, const Path& composition,
                    const std::wstring& name);
    // Fills the table from the composition's inputs; false when the
    // composition cannot be loaded.
    bool TestLoad(const Path& composition, QuartzComposerParameterTable& table);

    // The name shown for an input key: without "_protocolInput_", the first
    // letter upper-case.
    static std::wstring DisplayName(std::wstring_view inputKey);

private:
    friend class T_Singleton<QuartzComposerEffectLoader>;
    QuartzComposerEffectLoader() = default;

    static bool HelperInstalled();

    EffectLibrary* library_ = nullptr;
};
