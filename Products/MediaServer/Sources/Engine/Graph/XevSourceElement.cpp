/*
 * Builds the shared source element with a fixed set of flavour switches; kFlavour has static
 * lifetime because the base keeps only a reference to it.
 */
#include "Engine/Graph/XevSourceElement.h"

namespace {

constexpr XevSourceElementBase::Flavour kFlavour{
    .logSource = __FILE_NAME__,
    .tracesVisualName = false,
    .rebindsBoundVisual = false,
    .alwaysNewSource = false,
    .takesLyricsAtBinding = true,
    .liveFollowsLoopMode = false,
    .logsVisualPath = false,
};

} // namespace

XevSourceElement::XevSourceElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : XevSourceElementBase("XevSourceElement", kFlavour, layer, index, outputRecord)
{
}
