/*
 * Finds a Cg profile by its spelled-out name in a constant table, comparing whole strings, so
 * "cg_profile_arbfp1" in small letters gives CG_PROFILE_UNKNOWN.
 */
#include "Renderer/platform_specific/OGL/CgProfiles.h"

#include <cstring>

namespace GPU_OLD {

CGprofile ParseCgProfile(const char* name)
{
    struct Entry {
        const char* name;
        CGprofile profile;
    };
    // cgCreateProgram refuses CG_PROFILE_UNKNOWN, so a profile left out here cannot be used by
    // name. A vertex profile added here must also go into cgIsVertexProfile, or its programs are
    // compiled as pixel programs.
    static constexpr Entry kProfiles[] = {
        {"CG_PROFILE_VP20", CG_PROFILE_VP20},     {"CG_PROFILE_VP30", CG_PROFILE_VP30},
        {"CG_PROFILE_VP40", CG_PROFILE_VP40},     {"CG_PROFILE_ARBVP1", CG_PROFILE_ARBVP1},
        {"CG_PROFILE_GLSLV", CG_PROFILE_GLSLV},   {"CG_PROFILE_VS_1_1", CG_PROFILE_VS_1_1},
        {"CG_PROFILE_VS_2_0", CG_PROFILE_VS_2_0}, {"CG_PROFILE_VS_2_X", CG_PROFILE_VS_2_X},
        {"CG_PROFILE_FP20", CG_PROFILE_FP20},     {"CG_PROFILE_FP30", CG_PROFILE_FP30},
        {"CG_PROFILE_FP40", CG_PROFILE_FP40},     {"CG_PROFILE_ARBFP1", CG_PROFILE_ARBFP1},
        {"CG_PROFILE_GLSLF", CG_PROFILE_GLSLF},   {"CG_PROFILE_PS_1_1", CG_PROFILE_PS_1_1},
        {"CG_PROFILE_PS_1_2", CG_PROFILE_PS_1_2}, {"CG_PROFILE_PS_1_3", CG_PROFILE_PS_1_3},
        {"CG_PROFILE_PS_2_0", CG_PROFILE_PS_2_0}, {"CG_PROFILE_PS_2_X", CG_PROFILE_PS_2_X},
    };
    // strcmp must not be given a null pointer.
    if (name == nullptr) {
        return CG_PROFILE_UNKNOWN;
    }
    for (const Entry& entry : kProfiles) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.profile;
        }
    }
    return CG_PROFILE_UNKNOWN;
}

} // namespace GPU_OLD
