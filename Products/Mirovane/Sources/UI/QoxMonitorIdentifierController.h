#pragma once

#include <functional>
#include <vector>

#include <QRect>
#include <QString>
#include <QWidget>

class EngineAdapter;
class QoxMainWindow;
class QoxMonitorIdentifierController;
class QoxOutputManager;

struct SQoxMonitorIdentifierWidgetInfo {
    QString text;
    // Right and bottom inclusive.
    QRect rect;
};

// A frameless, stay-on-top label over one display, shaped to its glyphs.
class QoxMonitorIdentifierWidget : public QWidget {
    Q_OBJECT

public:
    QoxMonitorIdentifierWidget(const SQoxMonitorIdentifierWidgetInfo& info, QoxMonitorIdentifierController* controller,
                               QWidget* parent, int index);

    const QString& GetText() const { return text_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QRect rect_;
    QoxMonitorIdentifierController* controller_;
    int index_;
};

// Labels every display for three seconds: a window on each display the
// engine does not cover full screen, and the engine's own labels on those
// it does.
class QoxMonitorIdentifierController {
public:
    static constexpr double kShownSeconds = 3.0;
    using Clock = std::function<double()>;

    QoxMonitorIdentifierController(QoxMainWindow* window, QoxOutputManager* manager, EngineAdapter* adapter);
    ~QoxMonitorIdentifierController();
    QoxMonitorIdentifierController(const QoxMonitorIdentifierController&) = delete;
    QoxMonitorIdentifierController& operator=(const QoxMonitorIdentifierController&) = delete;

    void ShowMonitorIdentifiers();
    void HideMonitorIdentifiers();
    // On the application tick: ends the identification once its time is up.
    void Trigger();
    void destroyIdentifierMonitorWidgets();
    void setIdiMonWidgetToNull(int index);

    // Seconds; the process clock by default.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    bool IsShown() const { return shown_; }
    const std::vector<QoxMonitorIdentifierWidget*>& GetWidgets() const { return widgets_; }

private:
    std::vector<QoxMonitorIdentifierWidget*> widgets_;
    EngineAdapter* adapter_;
    QoxOutputManager* manager_;
    QoxMainWindow* window_;
    bool shown_ = false;
    double shownAt_ = 0.0;
    Clock clock_;
};
