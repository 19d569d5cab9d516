/*
 * Checks that the toolbar buttons, their menu actions and the stored settings stay in step. Most
 * tests work on the form of the editor run by the fixture; the stored full-screen test builds a
 * form and a QoxToolbarController of its own, so that it can fill the store before the controller
 * reads it. There the order matters: ReadSettings, then Init, then clicks, then WriteSettings,
 * with the result read back from the store. Signal spies count the toggles, which shows a state
 * passing between button and action without bouncing back.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "ApplicationMode.h"
#include "MainWindowFixture.h"
#include "UI/QoxToolbarController.h"

namespace {

// The tool strip of the running editor, started on an empty settings store.
class Toolbar : public MainWindowFixture {};

TEST_F(Toolbar, AFirstStartChecksSnapOnlyAndHidesShowInfo)
{
    EXPECT_TRUE(Form().globalSnapButton->isChecked());
    EXPECT_TRUE(Form().actionSnap->isChecked());
    EXPECT_FALSE(Form().globalFullScreenButton->isChecked());
    EXPECT_FALSE(Form().actionGo_Fullscreen->isChecked());
    // isHidden() reports the widget's own hidden state; isVisible() would also be false merely
    // because a parent is not shown.
    EXPECT_TRUE(Form().showInfoButton->isHidden());
    EXPECT_TRUE(Form().showInfoButton->isCheckable());
    EXPECT_TRUE(Form().showBrowserButton->isChecked());
    EXPECT_EQ(Core().GetEngineAdapter()->GetMode(), EENGINEADAPTERMODE_PREVIEW);
}

TEST_F(Toolbar, AButtonAndItsActionFollowEachOtherOnce)
{
    struct Pair {
        QAbstractButton* button;
        QAction* action;
    };
    const Pair pairs[] = {{Form().showBrowserButton, Form().actionShow_Browser},
                          {Form().showInfoButton, Form().actionShow_Info},
                          {Form().globalSnapButton, Form().actionSnap},
                          {Form().globalLinkButton, Form().actionLink}};
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.button->objectName().toStdString());
        // "Show Info" starts checked in the menu while its hidden button does not.
        pair.button->setChecked(pair.action->isChecked());
        // The counts below hold only from equal starting states, so the test stops here if the
        // pair could not be levelled.
        ASSERT_EQ(pair.button->isChecked(), pair.action->isChecked());
        const bool before = pair.action->isChecked();
        // The spies come after the levelling above, so that its toggle is not counted.
        QSignalSpy actionToggled(pair.action, &QAction::toggled);
        QSignalSpy buttonToggled(pair.button, &QAbstractButton::toggled);
        pair.button->setChecked(!before);
        EXPECT_EQ(pair.action->isChecked(), !before);
        pair.action->setChecked(before);
        EXPECT_EQ(pair.button->isChecked(), before);
        // Two changes were made, one from each side, so each object has toggled twice; a higher
        // count would mean the state flipped back and forth.
        EXPECT_EQ(actionToggled.count(), 2);
        EXPECT_EQ(buttonToggled.count(), 2);
    }
    // Any other action leaves the strip as it is.
    const bool snap = Form().globalSnapButton->isChecked();
    Form().actionShowAllOutputs->toggle();
    Form().actionShowAllOutputs->toggle();
    EXPECT_EQ(Form().globalSnapButton->isChecked(), snap);
}

TEST_F(Toolbar, UncheckingSnapIsUndoneByCtrlG)
{
    Form().globalSnapButton->click();
    ASSERT_FALSE(Form().actionSnap->isChecked());
    // A shortcut needs its window to be active, and activation arrives through the event loop, so
    // it is awaited before the key is sent.
    Window().activateWindow();
    ASSERT_TRUE(ProcessUntil([] { return QApplication::activeWindow() == &Window(); }));
    QTest::keyClick(&Window(), Qt::Key_G, Qt::ControlModifier);
    Process();
    EXPECT_TRUE(Form().actionSnap->isChecked());
    EXPECT_TRUE(Form().globalSnapButton->isChecked());
}

TEST_F(Toolbar, AStoredFullScreenShowsCheckedWhileTheEngineStaysInPreview)
{
    // Declared before the store and so destroyed after it: QSettings still writes pending changes
    // in its destructor.
    ZelTest::TempDir dir;
    QSettings store(QString::fromStdString((dir.path() / "settings.ini").string()), QSettings::IniFormat);
    store.setValue(QLatin1String(QoxToolbarController::kGlobalFullScreenKey), true);
    QMainWindow host;
    Ui_QoxMainWindow form;
    form.setupUi(&host);
    // In place before Init(), so that a toggle emitted while the stored state is applied would be
    // counted.
    QSignalSpy fullScreen(form.actionGo_Fullscreen, &QAction::toggled);
    QoxToolbarController toolbar;
    toolbar.ReadSettings(&store);
    toolbar.Init(nullptr, &form, nullptr);
    EXPECT_TRUE(form.globalFullScreenButton->isChecked());
    EXPECT_TRUE(form.actionGo_Fullscreen->isChecked());
    // No slot hears it: the engine keeps the mode it was launched in.
    EXPECT_EQ(fullScreen.count(), 0);
    // The opposite value is planted so that the true read back can only come from WriteSettings().
    store.setValue(QLatin1String(QoxToolbarController::kGlobalFullScreenKey), false);
    toolbar.WriteSettings(&store);
    EXPECT_TRUE(store.value(QLatin1String(QoxToolbarController::kGlobalFullScreenKey)).toBool());
    // Toggling reaches the action once each way; the last state is stored.
    form.globalFullScreenButton->click();
    EXPECT_FALSE(form.actionGo_Fullscreen->isChecked());
    EXPECT_EQ(fullScreen.count(), 1);
    toolbar.WriteSettings(&store);
    EXPECT_FALSE(store.value(QLatin1String(QoxToolbarController::kGlobalFullScreenKey)).toBool());
    // No store, no change.
    toolbar.ReadSettings(nullptr);
    toolbar.WriteSettings(nullptr);
}

TEST_F(Toolbar, QuittingStoresTheFullScreenToggle)
{
    Window().WriteSettings();
    QSettings* store = ApplicationMode::Instance().GetSettings();
    ASSERT_NE(store, nullptr);
    // A missing key would read as false and could match an unchecked button, so its presence is
    // checked separately.
    EXPECT_TRUE(store->contains(QLatin1String(QoxToolbarController::kGlobalFullScreenKey)));
    EXPECT_EQ(store->value(QLatin1String(QoxToolbarController::kGlobalFullScreenKey)).toBool(),
              Form().globalFullScreenButton->isChecked());
}

} // namespace
