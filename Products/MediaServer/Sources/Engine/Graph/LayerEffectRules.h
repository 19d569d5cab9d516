#pragma once

class Layer;

// What the layer effect elements of both editions share.

// The layer is invisible (transparency 0) and no full layer preview shows its
// finished picture, so its effect need not be drawn.
bool IsLayerEffectUnseen(const Layer& layer);

// Logs an exception of an effect's drawing step under the element's log
// source (its file name) and asks the crash reporter for a report.
void LogLayerEffectException(const char* source, const char* what, const wchar_t* effectName) noexcept;
