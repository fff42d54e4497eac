#pragma once

#include "widgets/app_dialog.h"

#include <optional>

// A modal sheet that rises from the bottom of the window over the scrim, 86 % of the window's
// height, with a drag handle at its top. A click on the scrim, Escape, or dragging the handle
// down by a quarter of the sheet's height closes it with no result; a shorter drag lets it
// settle back. Its content goes in contentLayout(), 12 from the sides and the bottom.
class BottomSheet : public AppDialog {
    Q_OBJECT

public:
    static constexpr qreal heightShare = 0.86;
    static constexpr int contentMargin = 12;

    explicit BottomSheet(QWidget* parent = nullptr);

    QWidget* handle() const { return handle_; }
    // The sheet's visible height at the dialog's current size.
    int sheetHeight() const;
    // How far a drag has pulled the sheet down, 0 at rest.
    int dragOffset() const { return dragOffset_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeSheet();

    QWidget* handle_ = nullptr;
    std::optional<qreal> dragStartY_;
    int dragOffset_ = 0;
};
