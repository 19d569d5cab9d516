#pragma once

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QFrame;
class QLabel;

// The confirmation's form.
class Ui_QUORLDialogConfirmation {
public:
    QFrame* frame = nullptr;
    QLabel* labelIcon = nullptr;
    QLabel* labelMessage = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
};

// A yes/no question with a warning sign; Yes accepts, No, Escape and the
// close button reject.
class QUORLDialogConfirmation : public QDialog {
public:
    QUORLDialogConfirmation(const QString& title, const QString& message, QWidget* parent = nullptr);
    ~QUORLDialogConfirmation() override;
    Ui_QUORLDialogConfirmation& Form() noexcept { return *ui_; }

private:
    std::unique_ptr<Ui_QUORLDialogConfirmation> ui_;
};
