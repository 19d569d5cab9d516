// The canvas-size, confirmation, split and about dialogs on the toolkit's
// off-screen platform, answered through their own widgets and keys.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "MapEditorFixture.h"
#include "UI/QUORLAboutDialog.h"
#include "UI/QUORLDialogCanvasSize.h"
#include "UI/QUORLDialogConfirmation.h"

namespace {

// Runs the dialog; the answer comes once it is shown.
int Answered(QDialog& dialog, const std::function<void()>& answer)
{
    // The zero timer is queued before exec() but can only fire once exec() runs the event loop, so
    // the answer meets a dialog that is already open. Called directly here, it would run before
    // the dialog is shown. The answer has to close the dialog, because exec() blocks until then.
    QTimer::singleShot(0, answer);
    return dialog.exec();
}

TEST(SmallDialogTest, TheCanvasSizeTakesZeroTo65535AndOnlyOK)
{
    QuorlMapperTest::OffscreenApplication();
    QUORLDialogCanvasSize dialog;
    EXPECT_EQ(dialog.windowTitle(), "Canvas Size");
    EXPECT_EQ(dialog.Form().label->text(), "Set image canvas size");
    dialog.SetDiplaySize(640, 480);
    EXPECT_EQ(dialog.Form().spinBoxWidth->value(), 640);
    EXPECT_EQ(dialog.Form().spinBoxHeight->value(), 480);
    struct Case {
        int typed;
        int kept;
    };
    // The spin box clamps what it is given instead of refusing it: -5 becomes 0 and 70000 becomes
    // 65535, while both ends of the range pass unchanged.
    for (const Case& test : {Case{-5, 0}, Case{0, 0}, Case{65535, 65535}, Case{70000, 65535}}) {
        SCOPED_TRACE(test.typed);
        dialog.Form().spinBoxWidth->setValue(test.typed);
        EXPECT_EQ(dialog.Form().spinBoxWidth->value(), test.kept);
    }
    // The loop above left 65535 in the width box and this answer types 12, yet getWidth() still
    // gives the 640 from SetDiplaySize. The getter therefore reports the size last set or
    // accepted, not the live content of the box.
    const int cancelled = Answered(dialog, [&] {
        dialog.Form().spinBoxWidth->setValue(12);
        dialog.Form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(cancelled, QDialog::Rejected);
    EXPECT_EQ(dialog.getWidth(), 640) << "Cancel keeps the size";
    // OK takes over both boxes. Zero is the lowest width allowed and must come back as a real
    // value, and 77 differs from the earlier 480, so a height that was not taken over would show.
    const int accepted = Answered(dialog, [&] {
        dialog.Form().spinBoxWidth->setValue(0);
        dialog.Form().spinBoxHeight->setValue(77);
        dialog.Form().buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(accepted, QDialog::Accepted);
    EXPECT_EQ(dialog.getWidth(), 0);
    EXPECT_EQ(dialog.getHeight(), 77);
}

TEST(SmallDialogTest, TheConfirmationAcceptsOnlyYes)
{
    QuorlMapperTest::OffscreenApplication();
    struct Case {
        const char* name;
        std::function<void(QUORLDialogConfirmation&)> answer;
        int result;
    };
    // Four ways to end the dialog, each with the result exec() must return. Escape and closing the
    // window have to count as No, so that a confirmation can't be given by dismissing the
    // question.
    const Case cases[] = {
        {"Yes", [](QUORLDialogConfirmation& d) { d.Form().buttonBox->button(QDialogButtonBox::Yes)->click(); },
         QDialog::Accepted},
        {"No", [](QUORLDialogConfirmation& d) { d.Form().buttonBox->button(QDialogButtonBox::No)->click(); },
         QDialog::Rejected},
        {"Escape",
         [](QUORLDialogConfirmation& d) {
             // sendEvent delivers the key to the dialog itself and returns after it is handled, so
             // the event can live on the stack.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&d, &escape);
         },
         QDialog::Rejected},
        {"close", [](QUORLDialogConfirmation& d) { d.close(); }, QDialog::Rejected},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new dialog for each case keeps the result of one answer from reaching the next.
        QUORLDialogConfirmation dialog("Forget All Devices", "All devices go.");
        EXPECT_EQ(dialog.windowTitle(), "Forget All Devices");
        EXPECT_EQ(dialog.Form().labelMessage->text(), "All devices go.");
        // Plain text shows the message literally, where automatic detection could read markup in
        // it as rich text.
        EXPECT_EQ(dialog.Form().labelMessage->textFormat(), Qt::PlainText);
        // Equal minimum and maximum sizes mean that the user can't resize the dialog.
        EXPECT_EQ(dialog.minimumSize(), QSize(400, 130));
        EXPECT_EQ(dialog.maximumSize(), QSize(400, 130));
        EXPECT_FALSE(dialog.Form().labelIcon->pixmap(Qt::ReturnByValue).isNull()) << "the warning sign is built in";
        EXPECT_EQ(Answered(dialog, [&] { test.answer(dialog); }), test.result);
    }
}

TEST(SmallDialogTest, TheAboutBoxShowsTheCreditsWithoutTheirQuoting)
{
    QuorlMapperTest::OffscreenApplication();
    QUORLAboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "About Zelkor QuorlNetMapper");
    EXPECT_EQ(dialog.Form().labelProduct->text(), "Zelkor QuorlNet Mapper");
    EXPECT_EQ(dialog.Form().labelProduct->font().weight(), 75);
    EXPECT_EQ(dialog.Form().labelVersion->text(), "Version 1.3.2 alpha");
    // CustomizeWindowHint switches off the default title bar hints, which is what lets the dialog
    // leave out the maximise button.
    EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    for (const QLabel* label : {dialog.Form().labelText1, dialog.Form().labelText2}) {
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_FALSE(label->text().contains('"')) << label->text().toStdString();
        EXPECT_FALSE(label->text().startsWith("u8"));
    }
    EXPECT_TRUE(dialog.Form().labelText2->text().contains("Zelkor team"));
    EXPECT_TRUE(dialog.Form().labelText2->wordWrap());
    struct Case {
        const char* line;
        const char* shown;
    };
    // Unquoted drops a leading u8 and every double quote, not just an outer pair: the quotes
    // inside the third line vanish too, and a line with neither comes back as it was.
    for (const Case& test : {Case{"u8\"Made by us\"", "Made by us"}, Case{"plain words", "plain words"},
                             Case{"a \"quoted\" word", "a quoted word"}}) {
        EXPECT_EQ(QUORLAboutDialog::Unquoted(test.line), test.shown);
    }
}

} // namespace
