/*
 * Drives the client's dialogs as live widgets without a user: the tests call their methods or
 * click their buttons, then read the outcome from the widgets that form() exposes. Each test
 * builds its own dialogs, and they share only the one application object, which the fixture brings
 * up first because Qt needs it before any widget. The checks hold right after the call that causes
 * them, except for the delayed show of the progress dialog, which needs the event loop to run.
 */
#include <gtest/gtest.h>

#include <QScrollBar>

#include "DepotryTestSupport.h"
#include "Model/Application.h"
#include "QtPrinting.h"
#include "UI/AboutDialog.h"
#include "UI/ErrorMessageDialog.h"
#include "UI/TransferDialog.h"
#include "UI/ZuvPreferencesDialog.h"
#include "UI/ZuvProgressDialog.h"

using namespace DepotryTest;

namespace {

class DialogTest : public testing::Test {
protected:
    void SetUp() override { EventLoopApplication(); }

    static QString StateText(const TransferDialog& dialog, int row)
    {
        const QTableWidgetItem* item = dialog.form().statusList->item(row, 1);
        return item == nullptr ? QStringLiteral("<none>") : item->text();
    }
};

} // namespace

TEST_F(DialogTest, TheTransferListNamesEveryStateAndKeepsOneRowPerPair)
{
    // Downloading gets the fallback text here, because its row shows a percentage instead of a
    // name. The value cast from 9 gets the same fallback.
    const std::vector<std::pair<Depotry::SyncStates, QString>> names = {
        {Depotry::Queued, "queued..."},       {Depotry::Downloading, "uninitialized"},
        {Depotry::Importing, "importing..."}, {Depotry::Failed, "failed"},
        {Depotry::Canceling, "canceling..."}, {Depotry::Canceled, "canceled"},
        {Depotry::Finished, "finished"},      {static_cast<Depotry::SyncStates>(9), "uninitialized"},
    };
    for (const auto& [state, name] : names) {
        EXPECT_EQ(TransferDialog::GetStateName(state), name) << state;
    }

    TransferDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Ongoing Transfers");
    EXPECT_EQ(dialog.form().transferStateLabel->text(), "Transfer in progress...");
    // The two numbers are the key of a row. The second add for 3 and 7 neither makes a row nor
    // replaces the first text, so three adds leave two rows.
    dialog.addRow(3, 7, "Clips - first ");
    dialog.addRow(3, 7, "Clips - second ");
    dialog.addRow(1, 2, "Masks - other ");
    ASSERT_EQ(dialog.form().statusList->rowCount(), 2);
    EXPECT_EQ(dialog.form().statusList->item(0, 0)->text(), "Clips - first ");
    EXPECT_EQ(StateText(dialog, 0), "queued...");

    // Each state is shown by its text, downloading by its percentage, clamped.
    const std::vector<std::tuple<int, Depotry::SyncStates, QString>> updates = {
        {42, Depotry::Downloading, "42%"},  {150, Depotry::Downloading, "100%"}, {-5, Depotry::Downloading, "0%"},
        {100, Depotry::Importing, "importing..."}, {100, Depotry::Failed, "failed"},
    };
    // The updates go to the same row in turn. The last one, failed, is what makes hasErrors() true
    // afterwards.
    for (const auto& [percent, state, text] : updates) {
        dialog.updateRowState(3, 7, percent, state);
        EXPECT_EQ(StateText(dialog, 0), text) << percent;
    }
    EXPECT_TRUE(dialog.hasErrors());
    // A failed row finishes as "finished" and still counts as an error.
    dialog.rowFinished(3, 7);
    EXPECT_EQ(StateText(dialog, 0), "finished");
    EXPECT_TRUE(dialog.hasErrors());
    // Pairs without a row change nothing.
    dialog.updateRowState(9, 9, 50, Depotry::Downloading);
    dialog.rowFinished(9, 9);
    EXPECT_EQ(dialog.form().statusList->rowCount(), 2);
}

TEST_F(DialogTest, TheOverallProgressIsTheMeanOfTheRows)
{
    TransferDialog dialog(nullptr);
    dialog.addRow(1, 1, "a");
    dialog.addRow(1, 2, "b");
    // The rows weigh the same: (100 + 50) / 2 = 75.
    dialog.updateRowState(1, 1, 100, Depotry::Downloading);
    dialog.updateRowState(1, 2, 50, Depotry::Downloading);
    EXPECT_EQ(dialog.form().progressBar->value(), 75);
    EXPECT_EQ(dialog.form().transferStateLabel->text(), "Transfer in progress...");
    dialog.updateRowState(1, 2, 100, Depotry::Importing);
    EXPECT_EQ(dialog.form().progressBar->value(), 100);
    EXPECT_EQ(dialog.form().transferStateLabel->text(), "Importing in progress...");
    // 100 and 99 have a mean of 99.5, which the bar shows as 99: the half is dropped, not rounded
    // up to a full bar.
    dialog.updateRowState(1, 2, 99, Depotry::Downloading);
    EXPECT_EQ(dialog.form().progressBar->value(), 99);
    EXPECT_EQ(dialog.form().transferStateLabel->text(), "Transfer in progress...");
}

TEST_F(DialogTest, ARowBeingCanceledChangesOnlyWhenItFinishes)
{
    TransferDialog dialog(nullptr);
    dialog.addRow(2, 5, "x");
    // From here the row ignores updates until it finishes: neither the 80 percent nor the failure
    // below may change its text, the error flag or the 30 percent.
    dialog.updateRowState(2, 5, 30, Depotry::Canceling);
    EXPECT_EQ(StateText(dialog, 0), "canceling...");
    dialog.updateRowState(2, 5, 80, Depotry::Downloading);
    dialog.updateRowState(2, 5, 100, Depotry::Failed);
    EXPECT_EQ(StateText(dialog, 0), "canceling...");
    EXPECT_FALSE(dialog.hasErrors());
    EXPECT_EQ(dialog.form().progressBar->value(), 30);
    // Finishing turns a canceling row to "canceled", where a failed one turns to "finished". The
    // progress stays at 30 and does not jump to 100.
    dialog.rowFinished(2, 5);
    EXPECT_EQ(StateText(dialog, 0), "canceled");
    EXPECT_EQ(dialog.form().progressBar->value(), 30);
}

TEST_F(DialogTest, AutoScrollFollowsEveryUpdateButFinishedOnes)
{
    TransferDialog dialog(nullptr);
    // Sixty rows overflow the visible part of the list. The assertion on the scroll range keeps
    // the later checks from passing on a bar that cannot move.
    for (int slot = 1; slot <= 60; ++slot) {
        dialog.addRow(0, slot, QStringLiteral("visual %1").arg(slot));
    }
    dialog.show();
    QScrollBar* bar = dialog.form().statusList->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Unchecked: no scrolling.
    dialog.updateRowState(0, 60, 10, Depotry::Downloading);
    EXPECT_EQ(bar->value(), 0);
    const_cast<QCheckBox*>(dialog.form().ckAutoScroll)->setChecked(true);
    dialog.updateRowState(0, 60, 20, Depotry::Downloading);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Back to the top first, so that a scroll caused by the finished update would show.
    bar->setValue(0);
    dialog.updateRowState(0, 60, 100, Depotry::Finished);
    EXPECT_EQ(bar->value(), 0);
    dialog.updateRowState(0, 59, 100, Depotry::Failed);
    EXPECT_GT(bar->value(), 0);
}

TEST_F(DialogTest, CancelAsksToStopUntilAllTransfersAreComplete)
{
    TransferDialog dialog(nullptr);
    dialog.addRow(0, 1, "x");
    dialog.show();
    int cancels = 0;
    QObject::connect(&dialog, &TransferDialog::cancelSync, [&] { ++cancels; });
    // While a row is unfinished, the button emits cancelSync and leaves the dialog open;
    // allTransfersComplete() is what hides it. After that the same button just closes the dialog,
    // so the count stays at 1.
    dialog.form().cancelSync->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog.isVisible());
    dialog.allTransfersComplete();
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    dialog.form().cancelSync->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(dialog.isVisible());

    // With no rows a finished row only hides the list.
    TransferDialog empty(nullptr);
    empty.show();
    empty.rowFinished(0, 1);
    EXPECT_FALSE(empty.isVisible());
}

TEST_F(DialogTest, AProgressDialogDoneWithinItsDelayNeverShows)
{
    for (const bool autoClose : {true, false}) {
        SCOPED_TRACE(autoClose);
        ZuvProgressDialog dialog(QStringLiteral("Working"), autoClose, nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Downloading");
        EXPECT_EQ(dialog.form().label->text(), "Working");
        bool shown = false;
        QTimer watch;
        // Looking every 5 ms catches a dialog that shows and hides again, which one look at the
        // end would miss. The timer ticks only while SpinFor() runs the event loop.
        QObject::connect(&watch, &QTimer::timeout, [&] { shown = shown || dialog.isVisible(); });
        watch.start(5);
        int accepted = 0;
        QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
        // The true asks for the delayed show. The five steps run without the event loop, so the
        // work is done before a timer can fire.
        dialog.increaseMaximum(5, true);
        for (int step = 1; step <= 5; ++step) {
            EXPECT_FALSE(dialog.isFinished());
            dialog.setValue(step);
            EXPECT_EQ(accepted, autoClose && step == 5 ? 1 : 0) << step;
        }
        EXPECT_TRUE(dialog.isFinished());
        EXPECT_NE(dialog.form().buttonBox->isEnabled(), !autoClose);
        // The delayed show is due at 500 ms; waited for well past it.
        SpinFor(900ms);
        EXPECT_FALSE(shown);
    }
}

TEST_F(DialogTest, AProgressDialogShowsAtOnceOrLateAndDoneResetsIt)
{
    ZuvProgressDialog now(QStringLiteral("Now"), false, nullptr);
    now.increaseMaximum(100, false);
    EXPECT_TRUE(now.isVisible());
    now.setValue(40);
    EXPECT_EQ(now.value(), 40);
    // Rejecting also resets the dialog: the 40 of 100 is forgotten, and 0 of 0 counts as finished.
    now.reject();
    EXPECT_EQ(now.value(), 0);
    EXPECT_EQ(now.form().progressBar->maximum(), 0);
    EXPECT_TRUE(now.isFinished());

    ZuvProgressDialog late(QStringLiteral("Late"), true, nullptr);
    late.increaseMaximum(3, true);
    // One step of 3 leaves work open, so the delayed show is still due. It cannot have happened
    // yet, as no events were processed since it was asked for.
    late.setValue(1);
    EXPECT_FALSE(late.isVisible());
    EXPECT_TRUE(SpinUntil([&] { return late.isVisible(); }, 5s));
    late.setLabelText(QStringLiteral("Later"));
    EXPECT_EQ(late.form().label->text(), "Later");
}

TEST_F(DialogTest, TheErrorDialogTogglesItsDetailsAndHidesTheButtonWithoutThem)
{
    ErrorMessageDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Error");
    dialog.displayErrorMessage("Failed to remove 2 visuals from a total of 5.", {"first line", "<b>second</b> line"});
    // A child widget reports itself visible only when its window is shown too, so this comes
    // before the checks on the button and the details.
    dialog.show();
    EXPECT_EQ(dialog.form().errorText->text(), "Failed to remove 2 visuals from a total of 5.");
    // The lines are joined by a newline and kept as plain text, so the tags in the second one
    // appear literally.
    EXPECT_EQ(dialog.form().errorDetailsList->toPlainText(), "first line\n<b>second</b> line");
    EXPECT_FALSE(dialog.form().errorDetailsList->isVisible());
    QPushButton* toggle = dialog.form().errorDetails;
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->text(), "Show Details >>");
    toggle->click();
    EXPECT_EQ(toggle->text(), "Hide Details <<");
    EXPECT_TRUE(dialog.form().errorDetailsList->isVisible());
    toggle->click();
    EXPECT_EQ(toggle->text(), "Show Details >>");
    EXPECT_FALSE(dialog.form().errorDetailsList->isVisible());

    ErrorMessageDialog bare(nullptr);
    bare.displayErrorMessage("Visual could not be moved", {});
    bare.show();
    EXPECT_FALSE(bare.form().errorDetails->isVisible());
    EXPECT_FALSE(bare.form().errorDetails->isEnabled());
}

TEST_F(DialogTest, PreferencesEditTheFourWarningBitsOnly)
{
    struct Case {
        std::uint32_t level;
        bool deleteBox, moveBox, uploadBox, largeBox;
    };
    // The bits are 1 for delete and overwrite, 2 for move, 4 for upload and 8 for large. So 5 = 1
    // + 4 checks delete and upload, and 10 = 2 + 8 checks move and large; the 0xF0 belongs to no
    // box and must not disturb them.
    for (const Case& c : {Case{5, true, false, true, false}, Case{0xFFFFFFFFu, true, true, true, true},
                          Case{0xF0u | 10u, false, true, false, true}}) {
        SCOPED_TRACE(c.level);
        ZuvPreferencesDialog dialog(c.level, nullptr);
        EXPECT_EQ(dialog.form().checkBoxWarnDeleteAndOverwrite->isChecked(), c.deleteBox);
        EXPECT_EQ(dialog.form().checkBoxWarnMove->isChecked(), c.moveBox);
        EXPECT_EQ(dialog.form().checkBoxWarnUpload->isChecked(), c.uploadBox);
        EXPECT_EQ(dialog.form().checkBoxWarnLarge->isChecked(), c.largeBox);
    }

    ZuvPreferencesDialog dialog(0xFFFFFFFFu, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    EXPECT_EQ(dialog.form().checkBoxWarnMove->text(), "Warn before move operations");
    // Unchecking move clears only the bit of value 2, so 0xFFFFFFFF becomes 0xFFFFFFFD and the
    // bits without a box are kept.
    dialog.form().checkBoxWarnMove->setChecked(false);
    dialog.form().buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.warningLevel(), 0xFFFFFFFDu);

    // The other direction: four checked boxes add 1 + 2 + 4 + 8 = 0xF, and the unrelated 0x100
    // survives.
    ZuvPreferencesDialog set(0x100u, nullptr);
    for (QCheckBox* box : {set.form().checkBoxWarnDeleteAndOverwrite, set.form().checkBoxWarnMove,
                           set.form().checkBoxWarnUpload, set.form().checkBoxWarnLarge}) {
        box->setChecked(true);
    }
    set.accept();
    EXPECT_EQ(set.warningLevel(), 0x10Fu);

    ZuvPreferencesDialog canceled(5, nullptr);
    // An edit reaches warningLevel() only when the dialog is accepted. Cancel leaves 5, not the 13
    // that this box would make it.
    canceled.form().checkBoxWarnLarge->setChecked(true);
    canceled.form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(canceled.result(), QDialog::Rejected);
    EXPECT_EQ(canceled.warningLevel(), 5u);
}

TEST_F(DialogTest, AboutNamesTheProductAndItsCredits)
{
    AboutDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "About Zelkor Depotry 1.0.3");
    EXPECT_EQ(dialog.form().infoLabel->text(), "Zelkor Depotry");
    EXPECT_EQ(dialog.form().labelVersion->text(), "Version 1.0.3");
    EXPECT_EQ(dialog.form().label->text(), "Made by the Zelkor media tools team.");
    EXPECT_TRUE(dialog.form().labelTeam->text().startsWith("Thanks to everyone")) << dialog.form().labelTeam->text().toStdString();
    // The u8 prefix and the double quotes are removed, while the text between the quoted parts
    // stays.
    EXPECT_EQ(AboutDialog::CleanCreditsLine(QStringLiteral("u8\"text\" and \"more\"")), "text and more");
}
