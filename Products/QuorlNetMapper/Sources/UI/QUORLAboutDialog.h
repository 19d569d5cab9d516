#pragma once

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QLabel;

// The about box's form.
class Ui_QUORLAboutDialog {
public:
    QLabel* labelProduct = nullptr;
    QLabel* labelVersion = nullptr;
    QLabel* labelText1 = nullptr;
    QLabel* labelText2 = nullptr;
    QLabel* labelComponents = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// Product, version and the two credit lines of the built-in text.
class QUORLAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit QUORLAboutDialog(QWidget* parent = nullptr);
    ~QUORLAboutDialog() override;
    Ui_QUORLAboutDialog& Form() noexcept { return *ui_; }
    // A credit line as shown: written like a u8 string literal, without
    // its quoting.
    static QString Unquoted(QString line);

private:
    std::unique_ptr<Ui_QUORLAboutDialog> ui_;
};
