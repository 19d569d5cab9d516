#pragma once

#include <QListWidget>

// The panel's list. A visual dropped onto another slot of the same list asks
// for a move; the list itself never changes, the server's next listing does.
class MediaListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit MediaListWidget(QWidget* parent = nullptr);

    // The slot a row's text begins with: three digits, 0 when not a number.
    static int SlotOfText(const QString& text);

signals:
    void moveItem(int fromIdx, int toIdx);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // "Back" and "000: NO VISUAL" are the first two rows of a folder; slot 0 holds no visual.
    static constexpr int kFirstSlotRow = 2;
};
