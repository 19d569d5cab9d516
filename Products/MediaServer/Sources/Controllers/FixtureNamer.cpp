/*
 * Joins a prefix, the parameter and, for layers, an index suffix into stub and ranger names;
 * different prefixes keep layer and master names apart.
 */
#include "Controllers/FixtureNamer.h"

// The parameter must not point into buffer_, which the first assign overwrites.
const wchar_t* FixtureNamer::Format(std::wstring_view prefix, std::wstring_view parameter, std::wstring_view suffix)
{
    buffer_.assign(prefix);
    buffer_.append(parameter);
    buffer_.append(suffix);
    return buffer_.c_str();
}

LayerFixtureNamer::LayerFixtureNamer(int32_t layerIndex)
    : suffix_(L"_" + std::to_wstring(layerIndex))
{
}

const wchar_t* LayerFixtureNamer::GetChannelName(std::wstring_view parameter)
{
    return Format(L"MS_", parameter, suffix_);
}

const wchar_t* LayerFixtureNamer::GetRangerName(std::wstring_view parameter)
{
    return Format(L"ranger_", parameter, suffix_);
}

const wchar_t* MasterFixtureNamer::GetChannelName(std::wstring_view parameter)
{
    return Format(L"MF_", parameter, {});
}

const wchar_t* MasterFixtureNamer::GetRangerName(std::wstring_view parameter)
{
    return Format(L"mf_ranger_", parameter, {});
}
