#include "widgets/app_factories.h"

#include "widgets/chip_button.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// A label that keeps the heights it gave for a width while what they follow from stays: its
// text, font, margins, frame and minimum size. Layouts ask a word-wrapped label for its height
// at each width many times in one pass (its minimum and its preferred height, from each level
// of nested layouts), and QLabel lays its text out anew every time.
class KeptHeightsLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override {
        if (!wordWrap() || !pixmap().isNull()) {
            return QLabel::heightForWidth(width);
        }
        Key now{text(),   font(),   contentsMargins(), minimumSize(), frameWidth(),
                margin(), indent(), alignment(),       textFormat()};
        // A window dragged wider and narrower asks at every width it passes.
        if (!(now == key_) || heights_.size() >= 64) {
            key_ = std::move(now);
            heights_.clear();
        }
        auto found = heights_.constFind(width);
        if (found == heights_.constEnd()) {
            found = heights_.insert(width, QLabel::heightForWidth(width));
        }
        return *found;
    }

private:
    struct Key {
        QString text;
        QFont font;
        QMargins contents;
        QSize minimum;
        int frame = 0;
        int margin = 0;
        int indent = -1;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;

        bool operator==(const Key& other) const {
            return text == other.text && font == other.font && contents == other.contents &&
                   minimum == other.minimum && frame == other.frame && margin == other.margin &&
                   indent == other.indent && alignment == other.alignment && format == other.format;
        }
    };

    mutable Key key_;
    mutable QHash<int, int> heights_;
};

}  // namespace

QPushButton* makeButton(AppTheme::ButtonKind kind, const QString& text, const QString& iconName,
                        QWidget* parent) {
    QPushButton* button = kind == AppTheme::ButtonKind::Chip ? new ChipButton(text, parent)
                                                             : new QPushButton(text, parent);
    AppTheme::setButtonKind(button, kind);
    if (!iconName.isEmpty()) {
        AppTheme::setButtonIcon(button, iconName);
    }
    return button;
}

QToolButton* makeIconButton(const QString& iconName, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    AppTheme::setButtonKind(button, AppTheme::ButtonKind::Icon);
    AppTheme::setButtonIcon(button, iconName);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

QFrame* makeDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setProperty("role", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return divider;
}

QLabel* makeLabel(const QString& text, AppTheme::TextRole role, QWidget* parent,
                  const QColor& color) {
    auto* label = new KeptHeightsLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    AppTheme::setTextStyle(label, role, color);
    return label;
}
