// Renders every shared element to PNG under renders/ in the working folder, to be looked at.
#include "support/renders.h"
#include "support/test_main.h"
#include "widgets/app_ui.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace test_app_renders {

namespace {

// A page-coloured frame so that shadows and light cards show against the page background.
QWidget* page(int width, int height) {
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    w->resize(width, height);
    return w;
}

// Shows the widget and waits until it is exposed, so that grab() captures painted pixels rather
// than an unpainted window. processEvents() then handles layout and paint events that are still
// queued. The image is written to renderPath(name). A failing QVERIFY here returns only from this
// helper, and the calling slot keeps running after it.
void save(QWidget* widget, const QString& name) {
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QCoreApplication::processEvents();
    const QPixmap pixmap = widget->grab();
    QVERIFY(!pixmap.isNull());
    QVERIFY(pixmap.save(renderPath(name)));
}

// Delivers a FocusIn event straight to the editor, so it paints its focused look for the render.
// Which widget really holds keyboard focus does not change.
void fakeFocus(QWidget* editor) {
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(editor, &in);
}

// Builds `count` header buttons by cycling through six texts and six icons. Index 1 is Filled,
// index 5 is Text, and every other index is Outlined. For example, count 4 gives Outlined, Filled,
// Outlined, Outlined. The `% size()` wraps the texts and icons, so a count above six reuses them.
// The buttons have no parent until the caller hands them to a header.
QList<QWidget*> headerActions(int count) {
    const QStringList texts = {QStringLiteral("تحديث"),       QStringLiteral("إضافة منتج"),
                               QStringLiteral("استيراد"),     QStringLiteral("طباعة الملصقات"),
                               QStringLiteral("تصدير Excel"), QStringLiteral("مسح الفلاتر")};
    const QStringList icons = {QStringLiteral("refresh"),      QStringLiteral("add"),
                               QStringLiteral("playlist_add"), QStringLiteral("print"),
                               QStringLiteral("table_view"),   QStringLiteral("filter_alt_off")};
    QList<QWidget*> list;
    for (int i = 0; i < count; ++i) {
        const auto kind = i == 1   ? AppTheme::ButtonKind::Filled
                          : i == 5 ? AppTheme::ButtonKind::Text
                                   : AppTheme::ButtonKind::Outlined;
        list.append(makeButton(kind, texts.at(i % texts.size()), icons.at(i % icons.size())));
    }
    return list;
}

}  // namespace

// Each slot builds a scene on a fresh parentless root, saves one or more PNGs through
// renderPath(), and deletes the root. Every widget and layout made in that slot goes with it.
class AppRendersTest : public QObject {
    Q_OBJECT

private slots:
    // The same scene is rendered at 1100 and at 640 pixels, so the wide and narrow header
    // arrangements can be compared side by side.
    void headers() {
        for (int width : {1100, 640}) {
            // The height of 10 only lasts until the resize to heightForWidth() below, once every
            // header is in the column.
            QWidget* root = page(width, 10);
            auto* column = new QVBoxLayout(root);
            column->setContentsMargins(16, 16, 16, 16);
            column->addWidget(
                new AppPageHeader(QStringLiteral("المنتجات"),
                                  QStringLiteral("إدارة الأصناف والأسعار والباركود والصور"),
                                  QStringLiteral("inventory_2"), headerActions(4)));
            column->addWidget(new AppPageHeader(QStringLiteral("التقارير"),
                                                QStringLiteral("بدون أزرار"),
                                                QStringLiteral("analytics")));
            // autoFillBackground paints the palette's Window role. Setting that role to
            // AppTheme::ink puts the status pills on an ink strip instead of the page colour.
            auto* pills = new QWidget;
            pills->setAutoFillBackground(true);
            QPalette p = pills->palette();
            p.setColor(QPalette::Window, AppTheme::ink);
            pills->setPalette(p);
            auto* row = new QHBoxLayout(pills);
            row->addWidget(
                new StatusPill(QStringLiteral("الصندوق مفتوح"), QStringLiteral("lock_open")));
            row->addWidget(
                new StatusPill(QStringLiteral("كاشير 1"), QStringLiteral("point_of_sale")));
            row->addWidget(new StatusPill(QStringLiteral("Admin"), QStringLiteral("person")));
            row->addStretch(1);
            column->addWidget(pills);
            column->addWidget(new AppPageHeader(QStringLiteral("الجرد"),
                                                QStringLiteral("قائمة طويلة من الأزرار تلتف"),
                                                QStringLiteral("fact_check"), headerActions(6)));
            column->addStretch(1);
            // heightForWidth() on the root is answered by its layout, so the grabbed image is
            // exactly as tall as the content needs at this width. A header that wraps its actions
            // makes the 640 image taller.
            root->resize(width, root->heightForWidth(width));
            save(root, QStringLiteral("header_%1").arg(width));
            // Deleting the root frees this round's headers, pills and layouts before the next
            // width starts from scratch.
            delete root;
        }
    }

    void cards() {
        QWidget* root = page(1000, 10);
        auto* column = new QVBoxLayout(root);
        column->setContentsMargins(16, 16, 16, 16);
        auto* stats = new QHBoxLayout;
        // Card a uses the defaults, b adds a caption and a named accent, and c has a value far too
        // long for its width.
        auto* a = new AppStatCard(QStringLiteral("مبيعات اليوم"), QStringLiteral("12,450.00 دج"),
                                  QStringLiteral("payments"));
        auto* b = new AppStatCard(QStringLiteral("عدد الفواتير"), QStringLiteral("37"),
                                  QStringLiteral("receipt_long"), QStringLiteral("+12% عن أمس"),
                                  AppTheme::gold);
        auto* c = new AppStatCard(QStringLiteral("صور بلا منتج"),
                                  QStringLiteral("123,456,789,012.00 دج قيمة طويلة جدًا"),
                                  QStringLiteral("warning_amber"), QStringLiteral("تحقق منها"),
                                  QColor::fromRgba(0xFFFF9800));
        // A fixed width of 230 stops the row from widening to fit c's long value. The card has to
        // deal with the value inside that width.
        for (AppStatCard* card : {a, b, c}) {
            card->setFixedWidth(230);
            stats->addWidget(card);
        }
        stats->addStretch(1);
        column->addLayout(stats);

        auto* content = new QWidget;
        auto* form = new QVBoxLayout(content);
        form->setContentsMargins(0, 0, 0, 0);
        auto* table = new QTableView;
        // The model is parented to the table, so it is freed along with the table when the root is
        // deleted.
        auto* model = new QStandardItemModel(4, 3, table);
        model->setHorizontalHeaderLabels(
            {QStringLiteral("المنتج"), QStringLiteral("الكمية"), QStringLiteral("السعر")});
        const QStringList names = {QStringLiteral("حليب كامل الدسم"), QStringLiteral("Café moulu"),
                                   QStringLiteral("خبز"), QStringLiteral("طماطم")};
        for (int r = 0; r < 4; ++r) {
            model->setItem(r, 0, new QStandardItem(names.at(r)));
            model->setItem(r, 1, new QStandardItem(QString::number(r + 1)));
            // The price column is 90 × (r + 1), so the rows show 90.00, 180.00, 270.00 and 360.00.
            model->setItem(r, 2, new QStandardItem(QStringLiteral("%1.00 دج").arg(90 * (r + 1))));
        }
        table->setModel(model);
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        // A fixed height keeps the table from asking for more room than the four rows need inside
        // the section card.
        table->setFixedHeight(190);
        form->addWidget(table);
        column->addWidget(new AppSectionCard(QStringLiteral("أفضل المنتجات"),
                                             QStringLiteral("حسب الكمية المباعة في الفترة"),
                                             content));
        column->addWidget(new AppEmptyState(QStringLiteral("search_off"),
                                            QStringLiteral("لا توجد منتجات مطابقة للبحث"),
                                            QStringLiteral("جرّب كلمة أخرى أو امسح البحث.")));
        // Same sizing as in headers(): the root ends exactly as tall as the stat row, the section
        // card and the empty state need at 1000 pixels.
        root->resize(1000, root->heightForWidth(1000));
        save(root, QStringLiteral("cards"));
        delete root;
    }

    void controls() {
        QWidget* root = page(900, 10);
        auto* column = new QVBoxLayout(root);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("دفع"),
                                      QStringLiteral("shopping_cart_checkout")));
        buttons->addWidget(makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تعليق"),
                                      QStringLiteral("pause")));
        buttons->addWidget(makeButton(AppTheme::ButtonKind::Text, QStringLiteral("مسح الفلاتر"),
                                      QStringLiteral("filter_alt_off")));
        // Disabled Filled and Outlined buttons sit next to the enabled ones, so both states can be
        // seen in one image.
        QPushButton* disabled = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("معطل"));
        disabled->setEnabled(false);
        buttons->addWidget(disabled);
        QPushButton* disabledOutlined =
            makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("معطل"));
        disabledOutlined->setEnabled(false);
        buttons->addWidget(disabledOutlined);
        buttons->addWidget(makeIconButton(QStringLiteral("delete"), QStringLiteral("حذف")));
        buttons->addWidget(makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("رجوع")));
        // One chip is checked and the next is left unchecked, to show the chip's two states
        // together.
        QPushButton* chip = makeButton(AppTheme::ButtonKind::Chip, QStringLiteral("موزون"));
        chip->setCheckable(true);
        chip->setChecked(true);
        buttons->addWidget(chip);
        buttons->addWidget(makeButton(AppTheme::ButtonKind::Chip, QStringLiteral("بالقطعة")));
        auto* badge = new QLabel(QStringLiteral("3"));
        // The dynamic property "role" is the only thing that sets this label apart from a plain
        // QLabel.
        badge->setProperty("role", QStringLiteral("badge"));
        buttons->addWidget(badge, 0, Qt::AlignVCenter);
        buttons->addStretch(1);
        column->addLayout(buttons);

        auto* fields = new QHBoxLayout;
        // The text fields cover one state each: helper text only, a leading icon with a hint,
        // error text over an invalid value, and a length limit with a trailing button.
        auto* empty = new AppTextField(QStringLiteral("الرصيد الافتتاحي بالدينار"));
        empty->setHelperText(QStringLiteral("بالدينار الجزائري"));
        auto* focused = new AppTextField(QStringLiteral("بحث"));
        focused->setLeadingIcon(QStringLiteral("qr_code_scanner"));
        focused->setHint(QStringLiteral("امسح الباركود أو اكتب الاسم"));
        fields->addWidget(empty);
        fields->addWidget(focused);
        column->addLayout(fields);

        auto* fields2 = new QHBoxLayout;
        auto* error = new AppTextField(QStringLiteral("المبلغ المحسوب داخل الصندوق"));
        error->setText(QStringLiteral("abc"));
        error->setErrorText(QStringLiteral("أدخل مبلغًا صحيحًا."));
        auto* counted = new AppTextField(QStringLiteral("اسم السلة"));
        counted->setMaxLength(40);
        counted->setText(QStringLiteral("سلة السيد أحمد"));
        auto* clear = makeIconButton(QStringLiteral("clear"), QStringLiteral("مسح"));
        counted->setTrailingWidget(clear);
        fields2->addWidget(error);
        fields2->addWidget(counted);
        column->addLayout(fields2);

        auto* fields3 = new QHBoxLayout;
        // A multi-line field limited to two lines, given text with exactly two lines.
        auto* note =
            new AppTextField(QStringLiteral("ملاحظة اختيارية"), AppTextField::Mode::MultiLine);
        note->setMaxLines(2);
        note->setText(QStringLiteral("السطر الأول\nالسطر الثاني"));
        // Stock Qt controls sit in the same row as the app's field, to compare how they are
        // styled.
        auto* plain = new QLineEdit;
        plain->setPlaceholderText(QStringLiteral("حقل عادي"));
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("اليوم"), QStringLiteral("أمس")});
        fields3->addWidget(note);
        fields3->addWidget(plain);
        fields3->addWidget(combo);
        auto* spin = new QDoubleSpinBox;
        spin->setValue(12.5);
        fields3->addWidget(spin);
        column->addLayout(fields3);

        auto* progress = new QProgressBar;
        progress->setRange(0, 100);
        progress->setValue(40);
        column->addWidget(progress);
        auto* list = new QListWidget;
        // Thirty items in a list fixed at 120 pixels high cannot all fit, so the list has to
        // scroll.
        for (int i = 0; i < 30; ++i) {
            list->addItem(QStringLiteral("عنصر رقم %1").arg(i + 1));
        }
        list->setFixedHeight(120);
        column->addWidget(list);
        column->addWidget(makeDivider());
        auto* flow = new QWidget;
        // Twelve chips in a FlowLayout are more than one row at this width holds, so the render
        // shows them wrapping.
        auto* flowLayout = new FlowLayout(flow);
        for (int i = 0; i < 12; ++i) {
            flowLayout->addWidget(
                makeButton(AppTheme::ButtonKind::Chip, QStringLiteral("وسم %1").arg(i + 1)));
        }
        column->addWidget(flow);
        // The fixed width of 300 is less than the text needs, so the label must cut it.
        auto* elided = new ElidedLabel(QStringLiteral(
            "اسم منتج طويل جدًا لا يتسع في المساحة المتاحة فيقطع بعلامة الحذف في نهايته"));
        elided->setFixedWidth(300);
        column->addWidget(elided);
        root->resize(900, root->heightForWidth(900));
        // The root is shown and exposed before fakeFocus(), so the focus event reaches an editor
        // in a visible window just before the grab.
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        fakeFocus(focused->lineEdit());
        save(root, QStringLiteral("controls"));

        // The popup is its own top-level window, so root's grab does not include it. It is grabbed
        // and saved on its own. It is closed before the root is deleted, and freed when the slot
        // returns.
        QMenu menu;
        menu.addAction(materialIcon(QStringLiteral("edit"), 18, AppTheme::text),
                       QStringLiteral("تعديل"));
        menu.addAction(materialIcon(QStringLiteral("print"), 18, AppTheme::text),
                       QStringLiteral("طباعة"));
        menu.addSeparator();
        // A disabled item with no icon, for comparison with the enabled items that have one.
        menu.addAction(QStringLiteral("حذف"))->setEnabled(false);
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QVERIFY(menu.grab().save(renderPath(QStringLiteral("menu"))));
        menu.close();
        delete root;
    }

    void dialogAndNotice() {
        QWidget* window = page(900, 600);
        auto* column = new QVBoxLayout(window);
        column->addWidget(new AppPageHeader(QStringLiteral("البيع"), QStringLiteral("الكاشير"),
                                            QStringLiteral("point_of_sale"), headerActions(2)));
        column->addStretch(1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // The dialog is parented to the window, so deleting the window at the end also frees it.
        auto* dialogPtr = new AppDialog(window);
        AppDialog& dialog = *dialogPtr;
        dialog.setIcon(QStringLiteral("lock_open"));
        dialog.setTitle(QStringLiteral("فتح الصندوق"));
        auto* field = new AppTextField(QStringLiteral("الرصيد الافتتاحي بالدينار"));
        field->setText(QStringLiteral("0"));
        field->setFixedWidth(360);
        dialog.contentLayout()->addWidget(field);
        dialog.addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
        dialog.addButton(QStringLiteral("فتح"), AppTheme::ButtonKind::Filled);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        // The dialog is a separate top-level window, so window->grab() does not include it. Its
        // own grab is painted over the window image at the offset between the two global top-left
        // corners. For example, a window at (200,100) and a dialog at (470,250) place the dialog
        // image at (270,150).
        QPixmap composite = window->grab();
        {
            QPainter painter(&composite);
            painter.drawPixmap(dialog.geometry().topLeft() - window->geometry().topLeft(),
                               dialog.grab());
        }
        QVERIFY(composite.save(renderPath(QStringLiteral("dialog"))));
        // reject() closes the first dialog before the confirmation opens on the same window.
        dialog.reject();

        auto* confirm = new AppDialog(window);
        confirm->setTitle(QStringLiteral("حذف السلة المعلقة؟"));
        QLabel* text =
            makeLabel(QStringLiteral("سيتم حذف \"سلة السيد أحمد\" من قائمة السلال المعلقة."),
                      AppTheme::TextRole::BodyMedium, nullptr, AppTheme::onSurfaceVariant);
        text->setWordWrap(true);
        confirm->contentLayout()->addWidget(text);
        confirm->addButton(QStringLiteral("تراجع"), AppTheme::ButtonKind::Text);
        confirm->addButton(QStringLiteral("حذف"), AppTheme::ButtonKind::Filled,
                           QStringLiteral("delete"));
        confirm->open();
        QVERIFY(QTest::qWaitForWindowExposed(confirm));
        QCoreApplication::processEvents();
        // Only the confirmation's card is grabbed, not the window behind it.
        QVERIFY(confirm->card()->grab().save(renderPath(QStringLiteral("dialog_confirm"))));
        confirm->reject();

        // The notice is shown over the window, and processEvents() lets it lay out and paint
        // before the window is saved.
        AppNotice::show(window, QStringLiteral("تم حفظ الملف في مجلد التصدير."));
        QCoreApplication::processEvents();
        save(window, QStringLiteral("notice"));
        // A notice long enough to need several lines, to see how it wraps.
        AppNotice::show(
            window,
            QStringLiteral(
                "لا توجد نتيجة واحدة مطابقة لهذا الباركود. النتائج معروضة في القائمة، اختر المنتج "
                "المطلوب منها أو أعد المسح بعد التأكد من الملصق."));
        QCoreApplication::processEvents();
        save(window, QStringLiteral("notice_long"));
        // Deleting the window also deletes both dialogs, since they are its children.
        delete window;
    }
};

// The .moc include that follows supplies the meta-object code for AppRendersTest, which is
// declared with Q_OBJECT in this .cpp file.
ORVANE_TEST_MAIN(AppRendersTest)
#include "test_app_renders.moc"
}  // namespace test_app_renders
