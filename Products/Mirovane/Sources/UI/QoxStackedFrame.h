#pragma once

#include <QFrame>

class Ui_QoxMainWindow;

// The surfaces page's frame of the two surface editors side by side, each
// under a header whose check box opens or closes it; one stays open.
class QoxStackedFrame : public QFrame {
    Q_OBJECT

public:
    explicit QoxStackedFrame(QWidget* parent = nullptr);

    bool Init(Ui_QoxMainWindow* form);

public slots:
    void croppingEditorToggled(bool checked);
    void surfaceEditorToggled(bool checked);

private:
    Ui_QoxMainWindow* form_ = nullptr;
};
