/*
 * Checks how the about dialog turns a credits file into the texts of two labels, and that the
 * preferences dialog stays hidden when launched without its initial set-up. The credits cases run
 * from table rows through a temporary file, then against a path that cannot be read and the
 * credits file named by the dialog itself.
 */
#include <fstream>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "UI/QoxAboutDialog.h"
#include "UI/QoxPreferencesDialog.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TempDir.h"
#include "ui_QoxPreferencesDialog.h"

namespace {

// One row: the raw bytes of the file, then the UTF-8 texts expected in the two labels.
struct CreditsCase {
    const char* file;
    const char* notice;
    const char* team;
};

TEST(AboutDialogCredits, TheFirstTwoLinesLoseTheirQuotingOnly)
{
    const CreditsCase cases[] = {
        {"u8\"Made by us\"\nu8\"Ann, Bo\"\n", "Made by us", "Ann, Bo"},
        // Lines without the literal form stay; inner quotes go.
        {"Plain line\nSay \"hi\" u8\"there\"\n", "Plain line", "Say hi there"},
        {"u8\"\xC3\xA9t\xC3\xA9\"\nu8\"\"\nthird\n", "\xC3\xA9t\xC3\xA9", ""},
        // One line only: the team label is emptied.
        {"u8\"Only one\"\n", "Only one", ""},
    };
    ZelTest::TempDir dir;
    for (const CreditsCase& c : cases) {
        const std::filesystem::path file = dir.path() / "team.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read. Binary mode keeps the line feeds as written, and opening truncates what the
        // previous case left.
        std::ofstream(file, std::ios::binary) << c.file;
        // Both labels start with a text no case expects, so a label that was emptied differs from
        // one left alone.
        QLabel notice(QStringLiteral("TextLabel"));
        QLabel team(QStringLiteral("TextLabel"));
        QoxAboutDialog::ShowCredits(QString::fromStdString(file.string()), notice, team);
        EXPECT_EQ(notice.text().toStdString(), c.notice) << c.file;
        EXPECT_EQ(team.text().toStdString(), c.team) << c.file;
    }
}

TEST(AboutDialogCredits, AMissingFileKeepsTheLabelsAndLogs)
{
    ZelTest::CapturedLog log;
    QLabel notice(QStringLiteral("TextLabel"));
    QLabel team(QStringLiteral("TextLabel"));
    QoxAboutDialog::ShowCredits(QStringLiteral(":/text/Docs/none.txt"), notice, team);
    EXPECT_EQ(notice.text(), QStringLiteral("TextLabel"));
    EXPECT_EQ(team.text(), QStringLiteral("TextLabel"));
    EXPECT_NE(log.Text().find("team.txt could not be read"), std::string::npos);
}

TEST(AboutDialogCredits, TheShippedCreditsAreTwoQuotedLines)
{
    QLabel notice(QStringLiteral("TextLabel"));
    QLabel team(QStringLiteral("TextLabel"));
    QoxAboutDialog dialog(nullptr);
    QoxAboutDialog::ShowCredits(QString::fromLatin1(QoxAboutDialog::kCreditsFile), notice, team);
    EXPECT_FALSE(notice.text().isEmpty());
    EXPECT_FALSE(team.text().isEmpty());
    EXPECT_FALSE(notice.text().contains(QLatin1Char('"')));
    EXPECT_FALSE(team.text().contains(QLatin1Char('"')));
}

TEST(PreferencesDialog, LaunchingBeforeItsInitialInitShowsNothing)
{
    QoxPreferencesDialog dialog(nullptr, nullptr);
    dialog.Launch();
    EXPECT_FALSE(dialog.isVisible());
    // Also catches a modal window other than the dialog itself.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialog.size(), QSize(356, 86));
}

} // namespace
