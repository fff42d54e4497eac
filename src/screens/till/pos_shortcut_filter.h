#pragma once

#include "core/pos_shortcuts.h"

#include <QObject>

#include <functional>

// The sale page's function keys, read by an application event filter so that they act
// whichever control has the focus. A key acts on its key-down only (auto-repeats of a held key
// are ignored), whatever modifiers are held, and only while the owner's condition holds; a key
// that acts is consumed and reaches no control.
class PosShortcutFilter : public QObject {
    Q_OBJECT

public:
    using Condition = std::function<bool()>;

    explicit PosShortcutFilter(QObject* parent = nullptr);

    // Asked for every key that has an action; without a condition every such key acts.
    void setCondition(Condition condition) { condition_ = std::move(condition); }

    // Filters the application's events until this object is destroyed.
    void installOnApplication();

signals:
    void triggered(PosShortcutAction action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Condition condition_;
};
