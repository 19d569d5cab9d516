#pragma once

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

namespace MapperTest {

// Answers the modal dialogs the window opens, in turn, from within the
// event loop the dialog runs; each answer sees the dialog it got.
class ModalAnswers {
public:
    using Answer = std::function<void(QWidget*)>;
    explicit ModalAnswers(std::vector<Answer> answers)
        : answers_(std::move(answers))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || modal == last_ || next_ >= answers_.size()) {
                return;
            }
            last_ = modal;
            answers_[next_++](modal);
        });
        timer_.start(20);
    }
    // How many dialogs were answered.
    size_t Answered() const noexcept { return next_; }

private:
    std::vector<Answer> answers_;
    size_t next_ = 0;
    QPointer<QWidget> last_;
    QTimer timer_;
};

// Runs the action, answering the dialogs it opens.
inline void Trigger(QAction* action, std::vector<ModalAnswers::Answer> answers = {})
{
    ModalAnswers modal(std::move(answers));
    action->trigger();
}

} // namespace MapperTest
