// Qt's own file dialog, as on a desktop without a native one, in the client's right-to-left
// window: the type filters, the suggested name and the folder box, and the name it gives back.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "core/text.h"
#include "support/await.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_theme.h"
#include "widgets/app_language.h"
#include "platform_ui/native_file_dialog.h"
#include "platform_ui/open_file_seam.h"
#include "platform_ui/save_file_seam.h"

namespace test_native_file_dialog {

namespace {

const QString kSalesName = QStringLiteral("مبيعات-2026-01-01-2026-01-31.xlsx");

// HOME for the whole run, so that the save dialog opens in a Documents folder of its own. Qt
// keeps the first HOME it saw for the file dialogs' settings and writes them as each dialog
// goes, so the folder lives until after the application.
QTemporaryDir& temporaryHome() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/platform_ui_tests-home-XXXXXX"));
    return home;
}

QString documentsFolder() {
    return temporaryHome().path() + QStringLiteral("/Documents");
}

struct Window {
    QWidget widget;
    Window() {
        widget.resize(1280, 800);
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget)) {
            qWarning("the window was not exposed");
        }
    }
};

template <typename T>
T* childNamed(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

// The row of the view's folder whose name is `name`, or an invalid index.
QModelIndex rowNamed(QAbstractItemView* view, const QString& name) {
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        if (index.data().toString() == name) {
            return index;
        }
    }
    return {};
}

}  // namespace

class NativeFileDialogTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { qputenv("HOME", temporaryHome().path().toUtf8()); }

private slots:
    void initTestCase() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        AppTheme::apply(*qApp);
        AppLanguage::installQtArabic();
    }

    void suggestedNamesKeepTheirLeftToRightTail_data();
    void suggestedNamesKeepTheirLeftToRightTail();
    void theSaveDialogReadsRightToLeftAndGivesThePlainName();
    void theOpenDialogsFilterReadsRightToLeft();
};

void NativeFileDialogTest::suggestedNamesKeepTheirLeftToRightTail_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("dates after an Arabic word")
        << kSalesName
        << QStringLiteral("مبيعات-") + leftToRightIsolate("2026-01-01-2026-01-31.xlsx");
    QTest::newRow("an Arabic name")
        << QStringLiteral("تقرير.xlsx") << QStringLiteral("تقرير.") + leftToRightIsolate("xlsx");
    QTest::newRow("digits between Arabic words")
        << QStringLiteral("جرد 2026 يناير.xlsx")
        << QStringLiteral("جرد 2026 يناير.") + leftToRightIsolate("xlsx");
    QTest::newRow("a name that starts left to right")
        << QStringLiteral("Orvane-Products-Import.xlsx")
        << QStringLiteral("Orvane-Products-Import.xlsx");
    QTest::newRow("Arabic after a Latin start")
        << QStringLiteral("POS-مبيعات.xlsx") << QStringLiteral("POS-مبيعات.xlsx");
    QTest::newRow("no letter at all") << QStringLiteral("2026.xlsx") << QStringLiteral("2026.xlsx");
    QTest::newRow("empty") << QString() << QString();
}

void NativeFileDialogTest::suggestedNamesKeepTheirLeftToRightTail() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(FileChooserDialog::withLeftToRightTail(name), shown);
}

// The filter's patterns and the name's dates read left to right, the folder box names its
// folder, and the name given back, and checked against an existing file, is the plain one.
void NativeFileDialogTest::theSaveDialogReadsRightToLeftAndGivesThePlainName() {
    QVERIFY(temporaryHome().isValid());
    QVERIFY(QDir().mkpath(documentsFolder()));
    const QString existing = documentsFolder() + u'/' + kSalesName;
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Window window;
    RunningTask<std::optional<QString>> choosing(
        SaveFileSeam::choosePath(&window.widget, kSalesName, SaveFileType::excel()));
    QFileDialog* dialog = waitForModal<QFileDialog>();
    QVERIFY(dialog);
    settleLayouts();
    dialog->grab().save(renderPath(QStringLiteral("save_file_dialog")));

    auto* types = childNamed<QComboBox>(dialog, "fileTypeCombo");
    QVERIFY(types);
    QCOMPARE(types->itemText(0), QStringLiteral("Excel ") + leftToRightIsolate("(*.xlsx)"));
    auto* name = childNamed<QLineEdit>(dialog, "fileNameEdit");
    QVERIFY(name);
    QCOMPARE(name->text(), FileChooserDialog::withLeftToRightTail(kSalesName));
    // The listed file reads as the suggested name does.
    auto* view = childNamed<QAbstractItemView>(dialog, "treeView");
    QVERIFY(view);
    QModelIndex listed;
    QTRY_VERIFY((listed = rowNamed(view, kSalesName)).isValid());
    auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(listed.data(), QLocale()), name->text());
    // Room for a folder's name, not its icon alone, in a dialog that still fits a till screen.
    auto* lookIn = childNamed<QComboBox>(dialog, "lookInCombo");
    QVERIFY(lookIn);
    QVERIFY2(lookIn->width() >= 200, qPrintable(QString::number(lookIn->width())));
    QVERIFY2(dialog->width() <= 1024, qPrintable(QString::number(dialog->width())));

    // The dialog asks about the existing file by its own name; its question runs a loop of
    // its own, so it is answered from a timer.
    auto* buttons = childNamed<QDialogButtonBox>(dialog, "buttonBox");
    QVERIFY(buttons);
    QString asked;
    QTimer answering;
    answering.setInterval(20);
    connect(&answering, &QTimer::timeout, this, [&] {
        if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = question->text();
            question->button(QMessageBox::Yes)->click();
        }
    });
    answering.start();
    buttons->button(QDialogButtonBox::Save)->click();
    QTRY_VERIFY(choosing.done);
    answering.stop();
    QVERIFY2(asked.contains(kSalesName), qPrintable(asked));
    QCOMPARE(choosing.value.value(), std::optional(existing));
}

void NativeFileDialogTest::theOpenDialogsFilterReadsRightToLeft() {
    Window window;
    RunningTask<std::optional<QString>> choosing(OpenFileSeam::choosePath(
        &window.widget, OpenFileRequest{QStringLiteral("صورة المنتج"),
                                        QStringLiteral("صور"),
                                        {QStringLiteral("jpg"), QStringLiteral("png")}}));
    QFileDialog* dialog = waitForModal<QFileDialog>();
    QVERIFY(dialog);
    auto* types = childNamed<QComboBox>(dialog, "fileTypeCombo");
    QVERIFY(types);
    QCOMPARE(types->currentText(), QStringLiteral("صور ") + leftToRightIsolate("(*.jpg *.png)"));
    // The dialog still filters by the patterns.
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("صور (*.jpg *.png)")});
    dialog->reject();
    QTRY_VERIFY(choosing.done);
    QCOMPARE(choosing.value.value(), std::nullopt);
}

ORVANE_TEST_MAIN(NativeFileDialogTest)
#include "test_native_file_dialog.moc"
}  // namespace test_native_file_dialog
