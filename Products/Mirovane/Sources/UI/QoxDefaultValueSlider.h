#pragma once

#include <QSlider>

class QContextMenuEvent;

// A slider whose context menu resets it to a default value that its owning
// panel sets.
class QoxDefaultValueSlider : public QSlider {
    Q_OBJECT

public:
    explicit QoxDefaultValueSlider(QWidget* parent = nullptr) : QSlider(parent) {}

    int defaultValue = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
