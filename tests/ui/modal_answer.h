#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace ovex::test {

// Answers the next modal dialog of type Dialog from inside its own event loop. A dialog that does not open
// within the limit leaves answered() false; one of another kind is rejected, so no test waits forever.
template <class Dialog> class Modal_answer {
public:
    explicit Modal_answer(std::function<void(Dialog&)> answer,
                          std::chrono::milliseconds limit = std::chrono::seconds(10))
        : answer_(std::move(answer)), deadline_(std::chrono::steady_clock::now() + limit) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(5);
    }

    bool answered() const { return answered_; }

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<Dialog*>(modal)) {
            timer_.stop();
            answered_ = true;
            answer_(*dialog);
        } else if (std::chrono::steady_clock::now() > deadline_) {
            timer_.stop();
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
        }
    }

    std::function<void(Dialog&)> answer_;
    std::chrono::steady_clock::time_point deadline_;
    QTimer timer_;
    bool answered_ = false;
};

} // namespace ovex::test
