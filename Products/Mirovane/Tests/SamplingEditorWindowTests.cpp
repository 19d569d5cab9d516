/*
 * Drives the sampling editor's view inside the running main window and checks what reaches the
 * model. Toolbar clicks go through the window's form to the editor's zoom and show-all state.
 * Drops are sent to the view as real Qt events, and their effect is read back from the source
 * pool, the first group's surfaces and the undo stack. The last test builds a view of its own,
 * first with no controller and then with a bare one, to cover painting, ignored events and the
 * smallest size.
 */
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QtTest/QTest>

#include "Model/QoxInputSourcePool.h"
#include "Model/QoxSamplingEditor.h"
#include "UI/QoxDrag.h"
#include "UI/QoxSamplingEditorController.h"
#include "UI/QoxSamplingEditorWidget.h"
#include "ZelTest/TempDir.h"
// Last: they bring the X headers.
#include "MainWindowFixture.h"

namespace {

// The sampling editor as the running editor's main window sets it up.
class SamplingEditorWindow : public MainWindowFixture {
protected:
    static QoxSamplingEditorWidget* View() { return Form().samplingEditorWidget; }
    static QoxSamplingEditorController* Controller() { return Window().GetSamplingEditorController(); }
    // Whether the view takes a drop of that data.
    static bool Drop(QMimeData& data)
    {
        // Both events hold a plain pointer to the data, which must therefore outlive this call.
        // sendEvent delivers at once, so events on the stack are enough.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &enter);
        EXPECT_TRUE(enter.isAccepted()) << "every drag is let in";
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View(), &drop);
        // Lets queued work run before the caller counts sources, surfaces or undo steps. The
        // accept flag was already settled inside sendEvent.
        Process();
        return drop.isAccepted();
    }
    static size_t Sources() { return Core().GetInputSourcePool()->GetSourceCount(); }
    static QString Picture(const std::filesystem::path& file)
    {
        // A real picture is encoded and written to disk, because the drop is expected to load the
        // file and not just to take its name.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        const QString path = QString::fromStdString(file.string());
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

} // namespace

TEST_F(SamplingEditorWindow, TheMainWindowHandsTheViewToItsControllerAndWiresTheButtons)
{
    ASSERT_NE(Controller(), nullptr);
    EXPECT_EQ(View()->GetController(), Controller());
    EXPECT_EQ(Controller()->GetWidget(), View());
    QoxSamplingEditor& editor = *Manager().GetSamplingEditor();
    Form().samplingEditorResetViewButton->click();
    // Zooming in multiplies by 0.95 and zooming out by 1.05, so one of each gives 0.9975 and not
    // 1. The reset before makes the start known, and the reset after has something to undo.
    Form().samplingEditorZoomInButton->click();
    EXPECT_FLOAT_EQ(editor.GetEditorSpaceSettings().zoom, 0.95f);
    Form().samplingEditorZoomOutButton->click();
    EXPECT_FLOAT_EQ(editor.GetEditorSpaceSettings().zoom, 0.95f * 1.05f);
    Form().samplingEditorResetViewButton->click();
    EXPECT_FLOAT_EQ(editor.GetEditorSpaceSettings().zoom, 1.0f);
    // The toggle reaches the model's editor, which tells its observers.
    struct Watcher : T_CallbackObserver<Watcher> {
        void Seen(Observable&, ObservableData* data)
        {
            // The notifier passes a base pointer, so the cast relies on being registered with this
            // notifier alone. Notices of other kinds are skipped.
            const auto* notice = static_cast<SamplingEditorNotifier::Data*>(data);
            if (notice->kind == SamplingEditorNotifier::kShowAll)
                shown.push_back(notice->showAll);
        }
        std::vector<bool> shown;
    } watcher;
    watcher.RegisterCallback(editor.GetSamplingEditorNotifier(), &Watcher::Seen);
    // Qt ignores setChecked on a button that is not checkable. Each of the two calls below then
    // changes the state once, which gives exactly one notice each.
    Form().showAllVSSamplingButton->setCheckable(true);
    Form().showAllVSSamplingButton->setChecked(true);
    Form().showAllVSSamplingButton->setChecked(false);
    EXPECT_EQ(watcher.shown, (std::vector<bool>{true, false}));
}

TEST_F(SamplingEditorWindow, DroppedLocalPicturesLoadEachAndOtherAddressesAreRefused)
{
    ZelTest::TempDir dir;
    const QString first = Picture(dir.path() / "first.png");
    // The space and the percent sign have to survive the trip through a URL, where both are
    // written as escapes.
    const QString second = Picture(dir.path() / "with space %.png");
    const size_t before = Sources();
    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(first), QUrl(QStringLiteral("http://example.invalid/picture.png")),
                  QUrl::fromLocalFile(second)});
    // One loadable address is enough for the whole drop to be accepted; the remote one between the
    // two pictures is passed over and adds no source.
    EXPECT_TRUE(Drop(both));
    EXPECT_EQ(Sources(), before + 2);
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("http://example.invalid/picture.png"))});
    EXPECT_FALSE(Drop(remote));
    QMimeData missing;
    // A local address whose file was not created: being local does not suffice for acceptance.
    missing.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir.path() / "none.png").string()))});
    EXPECT_FALSE(Drop(missing));
    EXPECT_EQ(Sources(), before + 2);
}

TEST_F(SamplingEditorWindow, ADroppedGroupRowGetsARectangleSurfaceAndOtherRowsAndTextAreRefused)
{
    ASSERT_FALSE(Groups().empty());
    QoxOutputGroup& group = *Groups().front();
    const size_t surfaces = Surfaces(group).size();
    const auto row = [](int kind, Qoxuid parent, Qoxuid item) {
        auto data = std::make_unique<QMimeData>();
        const int kinds[] = {kind};
        const Qoxuid parents[] = {parent};
        const Qoxuid items[] = {item};
        // Packs one tree row into the drag format: its kind, its parent's id and its own id. The
        // returned pointer keeps the data alive until the end of the full expression that calls
        // Drop.
        QoxDrag::WriteMimeStruct(kinds, parents, items, false, *data);
        return data;
    };
    ASSERT_NE(group.GetOutputIteratorBegin(), group.GetOutputIteratorEnd());
    EXPECT_FALSE(Drop(*row(ITEM_OUTPUT, group.GetId(), group.GetOutputIteratorBegin()->first)));
    QMimeData text;
    text.setText(QStringLiteral("anything at all"));
    EXPECT_FALSE(Drop(text));
    EXPECT_EQ(Surfaces(group).size(), surfaces);
    // Taken after the refused drops, so the one step expected below belongs to the accepted group
    // row.
    const int steps = Undo().count();
    EXPECT_TRUE(Drop(*row(ITEM_OUTPUT_GROUP, Qoxuid(-1), group.GetId())));
    EXPECT_EQ(Surfaces(group).size(), surfaces + 1);
    EXPECT_EQ(Undo().count(), steps + 1);
}

TEST_F(SamplingEditorWindow, TheViewPaintsItsPlaceholderAndIgnoresEventsWithoutAController)
{
    QoxSamplingEditorWidget widget;
    widget.resize(40, 30);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    // With no render flags Qt draws neither the window background nor children, so whatever
    // replaces the white fill comes from the view's own painting.
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(QColor(image.pixel(20, 15)), QColor(51, 58, 67));
    // Nothing to hand the events to: they are dropped.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QTest::keyClick(&widget, Qt::Key_Left);
    QMimeData data;
    data.setText(QStringLiteral("x"));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    EXPECT_FALSE(drop.isAccepted());

    // A view shrunk to nothing reaches its controller as one pixel.
    QoxSamplingEditorController controller;
    ASSERT_TRUE(controller.Init(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(widget.Init(&controller));
    widget.resize(0, 0);
    // A widget that is not shown has its resize event held back by Qt, so the event is sent by
    // hand.
    QResizeEvent resize(QSize(0, 0), QSize(40, 30));
    QApplication::sendEvent(&widget, &resize);
    EXPECT_EQ(controller.GetConvertor().GetEditorSpaceDimensions(), (Zel::Vector2D<float>{1.0f, 1.0f}));
    controller.Destroy();
    EXPECT_EQ(widget.GetController(), nullptr) << "the controller lets go of its view";
}
