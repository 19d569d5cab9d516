#include "UI/XevFastLayerPreviewsPanel.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevFastLayerPreviewsPanel, wxPanel);

wxString XevFastLayerPreviewsPanel::GetTextOpacityLabel(int index)
{
    static const wchar_t* const kLabels[] = {L"0 %", L"25 %", L"50 %", L"75 %", L"100 %"};
    if (index < 0 || index >= 5) {
        return wxString();
    }
    return kLabels[index];
}
