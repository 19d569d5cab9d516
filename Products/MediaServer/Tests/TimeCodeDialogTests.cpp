/*
 * Checks that the time code dialog shows the entries of TimeCodeLibrary as hours, minutes, seconds
 * and frames, and writes them back through Apply and OK. The tests fill the shared library, open
 * the dialog on a hidden frame, read or change its spin controls and press buttons by sending
 * events. Values must survive the trip unchanged when they fit the controls, and edits must stay
 * in the dialog after it is hidden.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "Model/TimeCodeLibrary.h"
#include "UIBase/Widgets/XevTimeCodeDialog.h"
#include "WidgetTestFixture.h"

namespace {

using Dialog = XevTimeCodeDialog;
using Fields = std::array<int32_t, Dialog::kFieldCount>;

class TimeCodeDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it creates any window.
        if (IsSkipped()) {
            return;
        }
        const std::filesystem::path resources = std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "resources.xrc";
        ASSERT_TRUE(wxXmlResource::Get()->Load(wxString(resources.string())));
        frame_ = new wxFrame(nullptr, wxID_ANY, "times");
    }

    Dialog* Open()
    {
        auto* dialog = new Dialog(); // a child of the frame once loaded
        EXPECT_TRUE(dialog->Load(frame_));
        return dialog;
    }

    Fields Shown(Dialog& dialog, int row)
    {
        Fields fields{};
        for (int f = 0; f < Dialog::kFieldCount; ++f) {
            fields[static_cast<std::size_t>(f)] = dialog.GetSpin(row, static_cast<Dialog::Field>(f))->GetValue();
        }
        return fields;
    }

    static void Press(Dialog& dialog, int id)
    {
        // The event goes straight to the dialog's handler and is processed before Press returns,
        // so results can be checked on the next line.
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(&dialog);
        dialog.GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame_ = nullptr;
};

TEST_F(TimeCodeDialogTest, EntriesShowAsHoursMinutesSecondsAndFramesAndStoreBackUnchanged)
{
    struct Case {
        float entry;
        Fields fields;
    };
    // The whole part is seconds and the two decimals are frames: 3725.12 is 3600 + 2 * 60 + 5
    // seconds and 12 frames. Split itself does not limit frames, as 99 shows.
    for (const Case& test : {Case{3725.12f, {1, 2, 5, 12}}, Case{0.0f, {0, 0, 0, 0}}, Case{59.29f, {0, 0, 59, 29}},
                             Case{65535.99f, {18, 12, 15, 99}}}) {
        EXPECT_EQ(Dialog::Split(test.entry), test.fields) << test.entry;
    }
    TimeCodeLibrary* library = TimeCodeLibrary::Instance();
    for (int i = 0; i < Dialog::kRowCount; ++i) {
        library->SetTime(i, Dialog::Join({i % 19, i % 60, (i * 7) % 60, i % 30}));
    }
    library->SetTime(0, 3725.12f);
    // 100000000 seconds are 27777 hours, so the control shows its maximum of 9999.
    library->SetTime(1, 100000000.0f); // beyond the hours' range
    library->SetTime(2, 10.75f);       // 75 frames: more than the spin holds
    std::array<float, Dialog::kRowCount> before{};
    for (int i = 0; i < Dialog::kRowCount; ++i) {
        before[static_cast<std::size_t>(i)] = library->GetTime(i);
    }
    Dialog* dialog = Open();
    EXPECT_EQ(Shown(*dialog, 0), (Fields{1, 2, 5, 12}));
    EXPECT_EQ(Shown(*dialog, 1)[Dialog::kHours], 9999) << "the nearest value of the range";
    EXPECT_EQ(Shown(*dialog, 2)[Dialog::kFrames], 29);
    EXPECT_EQ(dialog->GetRowLabel(0)->GetLabel(), " 128 ");
    EXPECT_EQ(dialog->GetRowLabel(127)->GetLabel(), " 255 ");

    Press(*dialog, wxID_APPLY);
    // Rows 1 and 2 are left out because their controls had to limit the values. All others must
    // come back as exactly the same float, so the comparison allows no tolerance.
    for (int i = 3; i < Dialog::kRowCount; ++i) {
        EXPECT_EQ(library->GetTime(i), before[static_cast<std::size_t>(i)]) << "row " << i;
    }
    EXPECT_EQ(library->GetTime(0), before[0]);
}

TEST_F(TimeCodeDialogTest, EditsStayAfterCancelAndOkStoresThem)
{
    TimeCodeLibrary::Instance()->SetTime(5, 61.0f);
    Dialog* dialog = Open();
    // 61 seconds show as 0, 1, 1, 0; setting frames to 7 makes the stored time 61.07 once OK is
    // pressed.
    dialog->GetSpin(5, Dialog::kFrames)->SetValue(7);
    dialog->Hide(); // cancelled: nothing stored
    EXPECT_EQ(TimeCodeLibrary::Instance()->GetTime(5), 61.0f);
    EXPECT_EQ(Shown(*dialog, 5), (Fields{0, 1, 1, 7})) << "shown again as the user left it";
    Press(*dialog, wxID_OK);
    EXPECT_FLOAT_EQ(TimeCodeLibrary::Instance()->GetTime(5), 61.07f);
    EXPECT_FALSE(dialog->IsShown());
}

} // namespace
