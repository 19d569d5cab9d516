#pragma once

#include <QFrame>
#include <QPixmap>

#include <array>
#include <memory>

// The main window's small connection indicator: grey, red or green.
class QUORLStatusLed : public QFrame {
    Q_OBJECT
public:
    explicit QUORLStatusLed(QWidget* parent = nullptr);
    ~QUORLStatusLed() override;
    bool Init();
    // 0 grey, 1 red, 2 green; other values are ignored.
    void SetStatus(int status);
    int Status() const noexcept { return status_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<std::unique_ptr<QPixmap>, 3> pictures_;
    int status_ = 0;
};
