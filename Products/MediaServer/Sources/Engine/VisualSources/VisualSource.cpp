/*
 * Stores a source's identity, moving the by-value arguments into the members.
 */
#include "Engine/VisualSources/VisualSource.h"

#include <utility>

VisualSource::VisualSource(Path path, const ContentHash& hash, std::wstring name)
    : path_(std::move(path))
    , hash_(hash)
    , name_(std::move(name))
{
}
