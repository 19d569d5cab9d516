#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Names the stub and the ranger of a fixture parameter for one place of the
// patch. Both names are formatted into one buffer of the namer: a second call
// replaces the first result, so callers copy it before asking again.
class FixtureNamer {
public:
    virtual const wchar_t* GetChannelName(std::wstring_view parameter) = 0;
    virtual const wchar_t* GetRangerName(std::wstring_view parameter) = 0;

protected:
    FixtureNamer() = default;
    // Never deleted through this interface.
    ~FixtureNamer() = default;
    FixtureNamer(const FixtureNamer&) = default;
    FixtureNamer& operator=(const FixtureNamer&) = default;

    const wchar_t* Format(std::wstring_view prefix, std::wstring_view parameter, std::wstring_view suffix);

private:
    std::wstring buffer_;
};

// Layer parameter P of layer n (from 0): "MS_P_n", ranger "ranger_P_n".
class LayerFixtureNamer final : public FixtureNamer {
public:
    explicit LayerFixtureNamer(int32_t layerIndex);

    const wchar_t* GetChannelName(std::wstring_view parameter) override;
    const wchar_t* GetRangerName(std::wstring_view parameter) override;

private:
    std::wstring suffix_;
};

// Master parameter P: "MF_P", ranger "mf_ranger_P".
class MasterFixtureNamer final : public FixtureNamer {
public:
    const wchar_t* GetChannelName(std::wstring_view parameter) override;
    const wchar_t* GetRangerName(std::wstring_view parameter) override;
};
