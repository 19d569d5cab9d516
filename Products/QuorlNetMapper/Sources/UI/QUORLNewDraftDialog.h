#pragma once

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QFrame;
class QLabel;
class QSpinBox;

// Return and Enter in a size field are swallowed, so they do not press the
// dialog's default button.
class InputFieldEnterFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The draft dialog's form.
class Ui_QUORLNewDraftDialog {
public:
    QFrame* frame = nullptr;
    QLabel* labelIcon = nullptr;
    QLabel* labelInfo = nullptr;
    QLabel* labelDimensions = nullptr;
    QSpinBox* spinBoxWidth = nullptr;
    QLabel* labelBy = nullptr;
    QSpinBox* spinBoxHeight = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// The pixel size of a new draft device; kept by the main window, so the
// last values come back at the next opening.
class QUORLNewDraftDialog : public QDialog {
    Q_OBJECT
public:
    explicit QUORLNewDraftDialog(QWidget* parent = nullptr);
    ~QUORLNewDraftDialog() override;
    int GetDraftWidth() const;
    int GetDraftHeight() const;
    Ui_QUORLNewDraftDialog& Form() noexcept { return *ui_; }

private:
    std::unique_ptr<Ui_QUORLNewDraftDialog> ui_;
};
