// Qt's own dialogs and menus in Arabic once its catalogue is loaded.
#include "support/test_main.h"
#include "widgets/app_language.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace test_app_language {

namespace {

// Read as Arabic: Arabic letters and no Latin ones (the shortcut marker aside).
bool readsArabic(const QString& text) {
    bool arabic = false;
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Latin) {
            return false;
        }
        arabic = arabic || c.script() == QChar::Script_Arabic;
    }
    return arabic;
}

}  // namespace

class AppLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(AppLanguage::installQtArabic(),
                 "Qt's Arabic catalogue is missing: scripts/install-deps.sh installs it");
        // A second call keeps the one catalogue.
        QVERIFY(AppLanguage::installQtArabic());
    }

    void theSaveDialogSpeaksArabic() {
        // Qt's own dialog, as on a desktop without a native one.
        auto dialog = std::make_unique<QFileDialog>();
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        const auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->buttons().size(), 2);  // save and cancel
        for (const QAbstractButton* button : buttons->buttons()) {
            QVERIFY2(readsArabic(button->text()), qPrintable(button->text()));
        }
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(label && readsArabic(label->text()), name);
        }
    }

    void aFieldsContextMenuSpeaksArabic() {
        QLineEdit field(QStringLiteral("0550 12 34 56"));
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        int named = 0;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            // The key sequence after the tab is the keyboard's, not a text.
            const QString text = action->text().section(u'\t', 0, 0);
            QVERIFY2(readsArabic(text), qPrintable(text));
            ++named;
        }
        QVERIFY(named >= 5);  // undo, redo, cut, copy, paste, delete, select all
    }
};

ORVANE_TEST_MAIN(AppLanguageTest)
#include "test_app_language.moc"
}  // namespace test_app_language
