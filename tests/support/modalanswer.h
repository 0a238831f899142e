#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal widget (other than `except`) once it is up, from the event loop; with
// Watch::PopupOrModal a popup menu counts too. Stops looking when it goes out of scope, so a box
// that never came cannot be answered late, by a later test.
class ModalAnswer
{
public:
    enum class Watch { Modal, PopupOrModal };

    explicit ModalAnswer(std::function<void(QWidget *)> answer, QWidget *except = nullptr,
                         Watch watch = Watch::Modal)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, answer, except, watch] {
            QWidget *up = watch == Watch::PopupOrModal ? QApplication::activePopupWidget() : nullptr;
            if (!up) up = QApplication::activeModalWidget();
            if (up && up != except && up->isVisible()) {
                timer.stop();
                answered = true;
                answer(up);
            }
        });
        timer.start(20);
    }
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    bool answered = false;

private:
    QTimer timer;
};
