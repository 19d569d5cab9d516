/*
 * Ties a widget to a model editor: Init registers the widget as the editor's view and watches it,
 * eventFilter passes on new sizes, and Destroy undoes both. The pointers are not owned, so widget
 * and editor must still exist when Destroy runs, at the latest from the destructor. An entry that
 * cannot be set up is reset to nulls, which the other methods skip.
 */
#include "UI/QoxEditorViews.h"

#include <QEvent>

#include "AweSome/QtRendererWidget.h"
#include "Log/ZelLog.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSamplingEditor.h"
#include "UI/QoxFormWidgets.h"
#include "ui_QoxMainWindow.h"

QoxEditorViews::~QoxEditorViews() { Destroy(); }

void QoxEditorViews::Init(Ui_QoxMainWindow& form, QoxOutputManager& manager)
{
    // A second Init must not leave the earlier editor registered or its widget filtered.
    Destroy();
    views_ = {View{form.samplingEditorWidget, manager.GetSamplingEditor()}};
    for (View& view : views_) {
        if (view.widget == nullptr || view.editor == nullptr) {
            view = View{};
            continue;
        }
        const GPU::DisplaySettingsOutputPtr output =
            AweSome::DisplaySettingsOutputGenerator::GenerateDisplaySettingsFromQWidget(*view.widget);
        if (!output) {
            ZEL_LOG_ERROR("The view %s failed to register to the model!",
                          view.widget->objectName().toUtf8().constData());
            view = View{};
            continue;
        }
        view.editor->RegisterView(*output);
        view.widget->installEventFilter(this);
    }
}

void QoxEditorViews::Destroy()
{
    for (View& view : views_) {
        if (view.widget != nullptr)
            view.widget->removeEventFilter(this);
        if (view.editor != nullptr)
            view.editor->UnRegisterView();
        view = View{};
    }
}

bool QoxEditorViews::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        for (const View& view : views_) {
            if (view.widget == watched && view.editor != nullptr)
                view.editor->ResizeView(unsigned(view.widget->width()), unsigned(view.widget->height()));
        }
    }
    // False lets the widget handle the event itself as well.
    return false;
}
