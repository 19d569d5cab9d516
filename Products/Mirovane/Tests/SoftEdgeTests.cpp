#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "MainWindowFixture.h"
#include "UI/QoxDefaultValueSlider.h"

namespace {

// The soft-edge page of the running editor's Correction tab.
class SoftEdgeTest : public MainWindowFixture {
protected:
    // Opens the slider's context menu and answers it: the entry of that
    // text is picked, or the menu is closed without a pick. The menu's
    // entries are given back.
    static QStringList AnswerContextMenu(QoxDefaultValueSlider& slider, const QString& pick)
    {
        QStringList texts;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            answer.stop();
            QAction* picked = nullptr;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                if (action->text() == pick)
                    picked = action;
            }
            if (picked != nullptr)
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(picked).center());
            else
                menu->close();
        });
        answer.start();
        const QPoint at = slider.rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, slider.mapToGlobal(at));
        QApplication::sendEvent(&slider, &event);
        return texts;
    }
};

TEST_F(SoftEdgeTest, TheSoftEdgeSlidersResetToTheirDefaultFromTheirContextMenu)
{
    QoxDefaultValueSlider* sliders[] = {Form().hsseWidth,      Form().hsseCurve,      Form().hsseCenter,
                                        Form().hsseBrightness, Form().hsseContrast,   Form().hsseLinkedGamma,
                                        Form().hsseGammaRed,   Form().hsseGammaGreen, Form().hsseGammaBlue};
    for (QoxDefaultValueSlider* slider : sliders)
        EXPECT_STREQ(slider->metaObject()->className(), "QoxDefaultValueSlider");

    QoxDefaultValueSlider& curve = *Form().hsseCurve;
    curve.defaultValue = 100;
    curve.setValue(250);
    QSignalSpy changes(&curve, &QSlider::valueChanged);
    EXPECT_EQ(AnswerContextMenu(curve, QString()), QStringList{QStringLiteral("Reset to default")});
    EXPECT_EQ(curve.value(), 250);
    EXPECT_EQ(changes.count(), 0);
    AnswerContextMenu(curve, QStringLiteral("Reset to default"));
    EXPECT_EQ(curve.value(), 100);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.front().front().toInt(), 100);

    // An owner that never set a default resets to 0.
    QoxDefaultValueSlider fresh;
    fresh.setRange(-10, 10);
    fresh.setValue(7);
    AnswerContextMenu(fresh, QStringLiteral("Reset to default"));
    EXPECT_EQ(fresh.value(), 0);
}

} // namespace
