/*
 * Hands the base source element a fixed set of behaviour flags and a log source name; the class
 * adds no behaviour of its own beyond them.
 */
#include "Engine/Graph/XevFixtureSourceElement.h"

namespace {

constexpr XevSourceElementBase::Flavour kFlavour{
    .logSource = __FILE_NAME__,
    .tracesVisualName = true,
    .rebindsBoundVisual = true,
    .alwaysNewSource = true,
    .takesLyricsAtBinding = false,
    .liveFollowsLoopMode = true,
    .logsVisualPath = true,
};

} // namespace

XevFixtureSourceElement::XevFixtureSourceElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : XevSourceElementBase("XevFixtureSourceElement", kFlavour, layer, index, outputRecord)
{
}
