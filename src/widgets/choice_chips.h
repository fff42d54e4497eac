#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class FlowLayout;
class QPushButton;

// A wrapping row of chips of which one is shown selected: directions, statuses, and the periods
// of PeriodChips. The row never selects by itself: a tap emits chosen() (also on the chip that
// is selected already) and the page answers with setSelected(), so the row always shows the
// page's state.
//
//   auto* directions = new ChoiceChips({{"all", "كل التسويات"}, {"increase", "زيادة"}});
//   connect(directions, &ChoiceChips::chosen, this, [=](const QString& key) {
//       direction_ = key;
//       directions->setSelected(key);
//   });
class ChoiceChips : public QWidget {
    Q_OBJECT

public:
    struct Option {
        QString key;
        QString label;
    };

    explicit ChoiceChips(const QList<Option>& options, QWidget* parent = nullptr);

    // An unknown key leaves no chip selected.
    void setSelected(const QString& key);
    QString selected() const { return selected_; }

    QList<QString> keys() const;
    QPushButton* chip(const QString& key) const;
    // The row's layout, for elements that add chips of their own after the options.
    FlowLayout* flow() const { return flow_; }

signals:
    void chosen(const QString& key);

private:
    void showSelection();

    FlowLayout* flow_ = nullptr;
    QList<QPair<QString, QPushButton*>> chips_;
    QString selected_;
};
