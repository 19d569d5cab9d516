#pragma once

#include <functional>

class wxWindow;

// Which display holds a window (the toolkit's display-from-window query by
// default); tests hand in displays of their own.
using DisplayOfWindow = std::function<int(const wxWindow*)>;

// A dialog about to open on another display than its parent's is moved,
// keeping its size, so that its centre meets the parent's centre; on the
// parent's display it keeps the position the toolkit gave it.
void CentreOnParentDisplay(wxWindow* parent, wxWindow* dialog, const DisplayOfWindow& displayOf = {});
