#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class QDialogButtonBox;
class QLabel;
class QSpinBox;

// The canvas-size dialog's form.
class Ui_QUORLDialogCanvasSize {
public:
    QLabel* label = nullptr;
    QLabel* labelWidth = nullptr;
    QSpinBox* spinBoxWidth = nullptr;
    QLabel* labelHeight = nullptr;
    QSpinBox* spinBoxHeight = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// Asks for the canvas width and height in pixels (0 to 65535 each).
class QUORLDialogCanvasSize : public QDialog {
    Q_OBJECT
public:
    explicit QUORLDialogCanvasSize(QWidget* parent = nullptr);
    ~QUORLDialogCanvasSize() override;

    void SetDiplaySize(int32_t width, int32_t height);
    int32_t getWidth() const noexcept { return width_; }
    int32_t getHeight() const noexcept { return height_; }
    Ui_QUORLDialogCanvasSize& Form() noexcept { return *ui_; }

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui_QUORLDialogCanvasSize> ui_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
