#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The device list's filter: a search text and the two kinds of devices
// (outputs of configurable nodes, stand-alone devices) to show.
class QuorlNetDeviceSearchField : public QWidget {
    Q_OBJECT
public:
    explicit QuorlNetDeviceSearchField(QWidget* parent = nullptr);

    QLineEdit* Text() const noexcept { return text_; }
    QToolButton* Kinds() const noexcept { return kinds_; }

signals:
    void filterChanged(const QString& text);
    void showQuorlForceDevices(bool show);
    void showStandaloneDevices(bool show);

private:
    QLineEdit* text_ = nullptr;
    QToolButton* kinds_ = nullptr;
};
