#include <gtest/gtest.h>

#include <string>

#include <wx/strconv.h>

#include "File/ZelFileName.h"
#include "System/ZelWxFileName.h"

namespace {

// The toolkit's file dialogs and file-name functions read the file system's
// bytes with this converter on this platform.
TEST(WxFileName, TheToolkitsFileNamesBecomeTheSystemsWideTextAndGoBackAsTheSameBytes)
{
    const wxConvBrokenFileNames toolkit("UTF-8");
    for (const std::string bytes : {"/lib/chanson-\xC3\xA9.txt", "/lib/chanson-\xE9.txt", "/\xF0\x9F\x8E\xAC/x\xFF"}) {
        SCOPED_TRACE(bytes);
        const wxString chosen(bytes.c_str(), toolkit);
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(Zel::WideFromWx(chosen), Zel::WideFileName(bytes));
        const wxString shown = Zel::WxFromWide(Zel::WideFileName(bytes));
        EXPECT_EQ(std::string(shown.mb_str(toolkit)), bytes);
        // A control takes and gives back its text as UTF-8.
        EXPECT_EQ(Zel::WideFromWx(wxString::FromUTF8(shown.utf8_str())), Zel::WideFileName(bytes));
    }
}

} // namespace
