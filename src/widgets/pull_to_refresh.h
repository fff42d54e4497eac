#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QLabel;

// Pulling a scrolling page down from its top asks for a reload: a left press on the page where
// no control takes it (a card, a text, the gaps) while the page shows its top, a drag down of
// at least `threshold` pixels, and the release. A round mark follows the pull down from the
// top edge and takes the primary colour once far enough. The busy flag never stops a pull: the
// page decides what a reload does meanwhile.
//
//   auto* pull = new PullToRefresh(scroll);
//   connect(pull, &PullToRefresh::refreshRequested, this, [this] { fireAndForget(reload()); });
class PullToRefresh : public QObject {
    Q_OBJECT

public:
    static constexpr int threshold = 72;
    static constexpr int markSide = 36;

    // Watches the area's viewport; owned by the area.
    explicit PullToRefresh(QAbstractScrollArea* area);

    // How far the drag under way has pulled, 0 at rest.
    int pulled() const { return pulled_; }
    QLabel* mark() const { return mark_; }

signals:
    void refreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool atTop() const;
    void follow(int pulled);

    QPointer<QAbstractScrollArea> area_;
    QLabel* mark_ = nullptr;
    bool tracking_ = false;
    qreal startY_ = 0;
    int pulled_ = 0;
    bool markReady_ = false;
};
