#pragma once

#include <array>

#include <QObject>

#include "GPU/DisplaySettings.h"

class QoxEditor;
class QoxOutputManager;
class Ui_QoxMainWindow;
namespace AweSome {
class QtRendererWidget;
}

// The main window's sampling view registered on the model's editor, so that
// the engine draws the editor into its widget; the view's new size follows
// its widget. The output and correction views are their controllers'.
class QoxEditorViews : public QObject {
public:
    QoxEditorViews() = default;
    ~QoxEditorViews() override;
    QoxEditorViews(const QoxEditorViews&) = delete;
    QoxEditorViews& operator=(const QoxEditorViews&) = delete;

    // Registers the form's views; before the engine starts, so that its
    // display settings hold them.
    void Init(Ui_QoxMainWindow& form, QoxOutputManager& manager);
    void Destroy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct View {
        AweSome::QtRendererWidget* widget = nullptr;
        QoxEditor* editor = nullptr;
    };
    std::array<View, 1> views_{};
};
