#pragma once

#include <QMessageBox>
#include <QString>

// Every modal box of the editor is asked through this, so that a test can
// stand in for the person at the screen where no box can be answered.
class QUORLPrompt {
public:
    virtual ~QUORLPrompt() = default;
    virtual QMessageBox::StandardButton Question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton byDefault) = 0;
};

// The real boxes.
class QUORLMessageBoxPrompt : public QUORLPrompt {
public:
    QMessageBox::StandardButton Question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton byDefault) override
    {
        return QMessageBox::question(parent, title, text, buttons, byDefault);
    }
};
