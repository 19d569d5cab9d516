#pragma once

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QLabel;
class QSpinBox;

// The split-device dialog's form.
class Ui_QUORLDialogSplitDevice {
public:
    QLabel* label = nullptr;
    QSpinBox* spinBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// Where to cut a device that is one pixel high: after 1 to n - 1 pixels.
class QUORLDialogSplitDevice : public QDialog {
    Q_OBJECT
public:
    explicit QUORLDialogSplitDevice(int length, QWidget* parent = nullptr);
    ~QUORLDialogSplitDevice() override;

    int getSplitPosition() const noexcept { return splitPosition_; }
    void setOKButtonEnabled(bool enabled);
    Ui_QUORLDialogSplitDevice& Form() noexcept { return *ui_; }

public slots:
    void valueChanged(int value);
    void accept() override;

protected:
    // An empty or zero field disables OK until a valid number is typed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui_QUORLDialogSplitDevice> ui_;
    int splitPosition_ = 0;
};
