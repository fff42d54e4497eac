#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>

#include "widgets/app_dialog.h"

// What a stand-in dialog saw: how many records it offered, and the words shown above its
// buttons after each (a refusal, a lost answer), as the page's change operation put them.
struct AnsweringLog {
    int offered = 0;
    QStringList shownAfterOffers;
    bool closed = false;
    // What the test does before each record after the first is offered (the server comes
    // back), given how many were offered before it.
    std::function<void(int offered)> beforeNextOffer;
};

// A form dialog in place of a page's real one (DialogSeam::StandIn): once open it offers its
// records one after another, each once the page has answered the one before (its card takes
// input again), and closes as cancelled when none is left. A page test drives the page's own
// road with it, without filling a real dialog's fields.
template <typename Record>
class AnsweringDialog : public FormDialog<Record> {
public:
    AnsweringDialog(QList<Record> answers, std::shared_ptr<AnsweringLog> log)
        : answers_(std::move(answers)), log_(std::move(log)) {
        QObject::connect(this, &QDialog::finished, this, [log = log_] { log->closed = true; });
        this->card()->installEventFilter(this);
    }

protected:
    void showEvent(QShowEvent* event) override {
        FormDialog<Record>::showEvent(event);
        answerOnNextTurn();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The page has answered the record sent: the card takes input again.
        if (watched == this->card() && event->type() == QEvent::EnabledChange &&
            this->card()->isEnabled() && this->isVisible()) {
            answerOnNextTurn();
        }
        return FormDialog<Record>::eventFilter(watched, event);
    }

private:
    // Once the event that showed the dialog or enabled its card has been handled.
    void answerOnNextTurn() {
        QMetaObject::invokeMethod(
            this, [this] { answerNext(); }, Qt::QueuedConnection);
    }

    void answerNext() {
        if (this->isSending() || !this->isVisible()) {
            return;
        }
        if (log_->offered > 0) {
            log_->shownAfterOffers.append(this->submitMessage());
        }
        if (answers_.isEmpty()) {
            this->reject();
            return;
        }
        if (log_->offered > 0 && log_->beforeNextOffer) {
            log_->beforeNextOffer(log_->offered);
        }
        ++log_->offered;
        this->offer(answers_.takeFirst());
    }

    QList<Record> answers_;
    std::shared_ptr<AnsweringLog> log_;
};

// A stand-in for every `Dialog` a page makes while it lives, answering `answers` in turn.
template <typename Dialog>
struct AnsweringStandIn {
    using Record = typename Dialog::Result;
    explicit AnsweringStandIn(QList<Record> answers)
        : log(std::make_shared<AnsweringLog>()),
          standIn([answers, log = log] { return new AnsweringDialog<Record>(answers, log); }) {}

    std::shared_ptr<AnsweringLog> log;
    DialogSeam::StandIn<Dialog> standIn;
};
