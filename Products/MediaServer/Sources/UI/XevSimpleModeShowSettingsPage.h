#pragma once

#include <cstdint>
#include <memory>

class ControlMappings;

// A page of the show settings dialog. The dialog finds its pages in its
// notebook, in page order, so a new page needs only its panel in the layout
// and this interface: nothing in the dialog names it.
class XevSimpleModeShowSettingsPage {
public:
    virtual ~XevSimpleModeShowSettingsPage() = default;

    // Once, after the layout is loaded. Every page edits the same working
    // copy; patch and cell (from 0, -1 when opened for no cell) are those the dialog was opened for.
    virtual bool InitSettingsPage(const std::shared_ptr<ControlMappings>& workingCopy, int32_t patch,
                                  int32_t cell) = 0;
    // A template was loaded into the working copy or it was reset.
    virtual void OnTemplateApplied() {}
};
