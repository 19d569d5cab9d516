#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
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
            if (modal == nullptr || !modal->isVisible() || modal == last_) {
                return;
            }
            last_ = modal;
            if (next_ >= answers_.size()) {
                // Not expected: counted and closed, so the test goes on.
                ++next_;
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                } else {
                    modal->close();
                }
                return;
            }
            answers_[next_++](modal);
        });
        timer_.start(20);
    }
    // How many dialogs were shown (the unexpected ones too).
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
