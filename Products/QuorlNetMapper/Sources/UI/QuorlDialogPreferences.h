#pragma once

#include <QDialog>

class QCheckBox;

// The editor's two options: bilinear filtering of the mapping and positions
// as device centres. OK stores them into QUORLProjectOptionsValues; Cancel
// stores nothing.
class QuorlDialogPreferences : public QDialog {
    Q_OBJECT
public:
    explicit QuorlDialogPreferences(QWidget* parent = nullptr);

    void accept() override;

    QCheckBox* BilinearBox() const noexcept { return bilinear_; }
    QCheckBox* CentreBox() const noexcept { return centre_; }

private:
    QCheckBox* bilinear_ = nullptr;
    QCheckBox* centre_ = nullptr;
};
