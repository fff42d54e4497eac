// The catalogue's and the administrator's roads of the fault table: a product with its
// picture, a scale barcode profile, a device switched, a backup, and a bulk import commit.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/operations_feature.h"
#include "app/product_import_run.h"
#include "change_road.h"
#include "models/administration.h"
#include "models/operations.h"
#include "models/product.h"
#include "models/product_import.h"
#include "models/scale_barcode.h"
#include "screens/administration/devices_page.h"
#include "screens/product_import/import_row_dialog.h"
#include "screens/operations/operations_page.h"
#include "screens/product_import/product_bulk_import_page.h"
#include "screens/catalogue/product_form_dialog.h"
#include "screens/catalogue/product_form_fields.h"
#include "screens/catalogue/products_page.h"
#include "screens/catalogue/scale_barcode_profiles_page.h"
#include "screens/catalogue/scale_profile_dialog.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/test_pictures.h"
#include "support/widget_driving.h"
#include "widgets/app_dialog.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "platform_ui/open_file_seam.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

namespace test_change_faults {

// A folder of the run for the pictures the roads choose.
inline QTemporaryDir& picturesFolder() {
    static QTemporaryDir folder;
    return folder;
}

inline std::optional<Product> productNamed(const AppController& c, const QString& name) {
    for (const Product& product : c.catalogue().products()) {
        if (product.name == name) {
            return product;
        }
    }
    return std::nullopt;
}

// The product the road made has its picture on the server (the reload read `hasImage`).
inline void holdsItsPicture(const AppController& c, const QString& name) {
    const std::optional<Product> made = productNamed(c, name);
    QVERIFY(made);
    QVERIFY2(made->hasImage, qPrintable(name + QStringLiteral(" has no picture")));
}

// Clicks a button whose change is asked without a form and waits for the notice that tells
// how it ended (a new one: the previous row's may still be on screen).
inline void clickAndAwaitNotice(ClientUnderTest& client, QWidget* button) {
    const QPointer<AppNotice> before = AppNotice::current(client.app.get());
    QVERIFY(clickWhenReady(button));
    QVERIFY(QTest::qWaitFor(
        [&] {
            AppNotice* now = AppNotice::current(client.app.get());
            return now != nullptr && now != before.data();
        },
        20000));
}

// A barcode of the row's own, with its check digit: "F13" of family "613999" gives
// 613999000013 and its digit.
inline QString barcodeOf(const QString& family, const QString& name) {
    const QString digits = family + name.mid(1).rightJustified(12 - family.size(), u'0');
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        sum += digits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    }
    return digits + QString::number((10 - sum % 10) % 10);
}

inline Road productRoad() {
    Road road;
    road.page = QStringLiteral("المنتجات");
    road.route = QStringLiteral("POST /api/products");
    road.newButton = [](ClientUnderTest& client) {
        auto* page = client.app->findChild<ProductsPage*>();
        return page ? page->newProductButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<AddProductDialog*>(asked);
        const QString photo = picturesFolder().filePath(name + QStringLiteral(".jpg"));
        if (dialog == nullptr || !test_pictures::writePhoto(photo, "jpeg")) {
            return nullptr;
        }
        editorOf(dialog, "productName")->setText(name);
        typeInto(editorOf(dialog, "productSku"), name);
        typeInto(editorOf(dialog, "productBarcode"), barcodeOf(QStringLiteral("613998"), name));
        typeInto(editorOf(dialog, "productSalePrice"), QStringLiteral("120"));
        typeInto(editorOf(dialog, "productCostPrice"), QStringLiteral("80"));
        typeInto(editorOf(dialog, "productOpeningStock"), QStringLiteral("5"));
        OpenFileSeam::setChooser([photo](const OpenFileRequest&) { return photo; });
        const QPointer<AddProductDialog> alive(dialog);
        if (!clickWhenReady(dialog->imageEditor()->chooseButton()) ||
            !QTest::qWaitFor([&] { return !alive || alive->chosenImage().has_value(); }, 15000) ||
            !alive) {
            return nullptr;
        }
        OpenFileSeam::setChooser({});
        return dialog->saveButton();
    };
    road.changeName = [](const QString& name) {
        return QStringLiteral("إنشاء المنتج «") + name + QStringLiteral("»");
    };
    road.reload = [](AppController& c) { return c.catalogue().refreshProducts(); };
    road.count = [](const AppController& c, const QString& name) {
        return countOf(
            c.catalogue().products(), [](const Product& p) { return p.name; }, name);
    };
    road.alsoHolds = holdsItsPicture;
    return road;
}

inline Road scaleProfileRoad() {
    Road road;
    road.page = QStringLiteral("الموازين والباركود");
    road.route = QStringLiteral("POST /api/scale-barcode-profiles");
    road.newButton = [](ClientUnderTest& client) {
        auto* screen =
            client.find<ScaleBarcodeProfilesPage>(QStringLiteral("scaleBarcodeProfilesPage"));
        return screen ? screen->newButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<ScaleProfileDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        typeInto(dialog->field(QStringLiteral("profileName"))->lineEdit(), name);
        typeInto(dialog->field(QStringLiteral("profilePrefix"))->lineEdit(), QStringLiteral("2?"));
        return dialog->saveButton();
    };
    road.changeName = [](const QString& name) {
        return QStringLiteral("إنشاء ملف الباركود «") + name + QStringLiteral("»");
    };
    road.reload = [](AppController& c) { return c.catalogue().loadScaleBarcodeProfiles(); };
    road.count = [](const AppController& c, const QString& name) {
        return countOf(
            c.catalogue().scaleBarcodeProfiles(),
            [](const ScaleBarcodeProfile& p) { return p.name; }, name);
    };
    return road;
}

// A till PC the devices page can switch: the table's own device cannot be.
inline const QString switchedDeviceName = QStringLiteral("Till PC F");

inline RecordRow* deviceRow(DevicesPage* screen, const QString& name) {
    for (int i = 0; screen && i < screen->list()->rowCount(); ++i) {
        if (screen->list()->row(i)->title() == name) {
            return screen->list()->row(i);
        }
    }
    return nullptr;
}

// Each row switches the device to the other state; the count is of the device in that state.
inline Road deviceSwitchRoad() {
    Road road;
    road.page = QStringLiteral("الأجهزة الموثوقة");
    road.route = QStringLiteral("PUT /api/admin/devices/*/status");
    auto wanted = std::make_shared<bool>(false);
    road.act = [wanted](ClientUnderTest& client, const QString&) {
        auto* screen = client.app->findChild<DevicesPage*>();
        QVERIFY(screen);
        if (deviceRow(screen, switchedDeviceName) == nullptr) {
            // The PC is trusted at its first login, as a shop's second till is.
            ClientUnderTest till(QStringLiteral("d4e5f6a7-3333-4333-8333-00000000000d"),
                                 switchedDeviceName);
            STEP(till.logIn(client.controller().settings().serverUrl(), QStringLiteral("manager"),
                            QStringLiteral("manager1234")));
            QVERIFY(clickWhenReady(screen->refreshButton()));
            QTRY_VERIFY_WITH_TIMEOUT(deviceRow(screen, switchedDeviceName) != nullptr, 8000);
            QVERIFY(client.settled());
        }
        StatusSwitch* toggle = DevicesPage::switchOf(deviceRow(screen, switchedDeviceName));
        *wanted = !toggle->isOn();
        STEP(clickAndAwaitNotice(client, toggle));
    };
    road.changeName = [wanted](const QString&) {
        return (*wanted ? QStringLiteral("تفعيل") : QStringLiteral("إيقاف")) +
               QStringLiteral(" الجهاز «") + switchedDeviceName + QStringLiteral("»");
    };
    road.reload = [](AppController& c) { return c.administration().loadDevices(); };
    road.readsStatusOnly = true;
    road.count = [wanted](const AppController& c, const QString&) {
        const QList<RegisteredDevice>& devices = c.administration().registeredDevices();
        return std::count_if(devices.cbegin(), devices.cend(), [&](const RegisteredDevice& d) {
            return d.deviceName == switchedDeviceName && d.isActive == *wanted;
        });
    };
    return road;
}

// The count is of the manual backups the row's press made.
inline Road backupRoad() {
    Road road;
    road.page = QStringLiteral("صحة النظام والنسخ");
    road.route = QStringLiteral("POST /api/admin/operations/backups");
    auto before = std::make_shared<QSet<QString>>();
    road.act = [before](ClientUnderTest& client, const QString&) {
        auto* screen = client.app->findChild<OperationsPage*>();
        QVERIFY(screen);
        before->clear();
        for (const BackupFile& backup : client.controller().operations().backups()) {
            before->insert(backup.fileName);
        }
        STEP(clickAndAwaitNotice(client, screen->backupButton()));
    };
    road.changeName = [](const QString&) { return QStringLiteral("نسخة احتياطية جديدة"); };
    road.reload = [](AppController& c) { return c.operations().loadOperations(); };
    road.waitsMinutes = true;
    road.count = [before](const AppController& c, const QString&) {
        const QList<BackupFile>& backups = c.operations().backups();
        return std::count_if(backups.cbegin(), backups.cend(), [&](const BackupFile& b) {
            return !before->contains(b.fileName) &&
                   b.fileName.startsWith(QStringLiteral("orvane_manual_"));
        });
    };
    return road;
}

inline ProductImportRowPtr importRow(ProductBulkImportPage* page, const QString& barcode) {
    for (const ProductImportRowPtr& row : page->state().rows()) {
        if (row->barcode == barcode) {
            return row;
        }
    }
    return nullptr;
}

// Names an import row in its review dialog; with a code, that code too.
inline void reviewImportRow(ProductBulkImportPage* page, const QString& barcode,
                            const QString& name, const QString& code = {}) {
    QVERIFY(page->tileFor(barcode));
    QVERIFY(clickWhenReady(page->tileFor(barcode)->editButton()));
    QPointer<ImportRowDialog> dialog = waitForModal<ImportRowDialog>(5000);
    QVERIFY(dialog);
    typeInto(editorOf(dialog, "importRowName"), name);
    for (AppTextField* field : dialog->findChildren<AppTextField*>()) {
        if (!code.isEmpty() && field->label() == QStringLiteral("SKU")) {
            typeInto(field->lineEdit(), code);
        }
    }
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY(!dialog);
}

// The bulk import's commit of a folder of two photos, named by hand in their rows: one a new
// product, the other refused by the server (its code is the demo shop's milk's). After a lost
// answer the barcodes are analysed again: the product the server now has is counted created
// and gets its picture, the other row fails with a reason. Told in the page's notices and its
// summary, not by the change operation.
inline Road importCommitRoad() {
    Road road;
    road.page = QStringLiteral("المنتجات");
    road.route = QStringLiteral("POST /api/product-import/commit");
    auto told = std::make_shared<QString>();
    road.act = [told](ClientUnderTest& client, const QString& name) {
        auto* products = client.app->findChild<ProductsPage*>();
        QVERIFY(products);
        QVERIFY(clickWhenReady(products->importButton()));
        QPointer<ProductBulkImportPage> page;
        QTRY_VERIFY((page = qobject_cast<ProductBulkImportPage*>(client.home()->pushedPage())) &&
                    page->isVisible());

        const QString made = barcodeOf(QStringLiteral("613999"), name);
        const QString refused = barcodeOf(QStringLiteral("613997"), name);
        QDir folder(picturesFolder().path());
        QVERIFY(folder.mkpath(name));
        for (const QString& barcode : {made, refused}) {
            QVERIFY(test_pictures::writePhoto(
                folder.filePath(name + u'/' + barcode + QStringLiteral(".png")), "png"));
        }
        const QString chosen = folder.filePath(name);
        OpenFileSeam::setFolderChooser([chosen](const QString&) { return chosen; });
        QVERIFY(clickWhenReady(page->scanButton()));
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().busy() && page->state().rows().size() == 2 &&
                                     page->tileFor(made) && page->tileFor(refused),
                                 15000);
        OpenFileSeam::setFolderChooser({});
        STEP(reviewImportRow(page, made, name));
        STEP(
            reviewImportRow(page, refused, name + QStringLiteral("-R"), QStringLiteral("MLK-001")));
        QCOMPARE(importRow(page, made)->action, ProductImportAction::create);
        QCOMPARE(importRow(page, refused)->action, ProductImportAction::create);

        const qsizetype noticesBefore = page->notices().size();
        QVERIFY(clickWhenReady(page->commitButton()));
        QPointer<AppDialog> summary = confirmAndAwait<AppDialog>(
            QStringLiteral("commitConfirmation"), QStringLiteral("بدء الاستيراد"),
            QStringLiteral("importSummary"), 30000);
        QVERIFY(summary);
        // What the user is told: the summary, and beside it the notices the commit added.
        *told = page->notices().mid(noticesBefore).join(u'\n') + u'\n' +
                summary->findChild<QLabel*>(QStringLiteral("summaryLines"))->text();
        // The refused row says why.
        const std::optional<QString> reason = importRow(page, refused)->issueMessage;
        QVERIFY2(reason && !reason->trimmed().isEmpty(), "a failed row without its reason");
        QVERIFY(clickWhenReady(buttonLabelled(summary, QStringLiteral("تم"))));
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().busy(), 15000);
        // The analysis after the commit finds the product: a second commit would not make it.
        QVERIFY(importRow(page, made));
        QVERIFY(importRow(page, made)->action != ProductImportAction::create);
        QVERIFY(clickWhenReady(page->backButton()));
        QTRY_VERIFY(!page);
        QVERIFY(client.settled(15000));
    };
    road.checkTold = [told](Told expected) {
        const QString& text = *told;
        QVERIFY2(text.contains(QStringLiteral("تم إنشاء المنتجات: 1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("فشل بيانات المنتج: 1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("الصور المرفوعة: 1")), qPrintable(text));
        // A batch whose answer was lost, came unread or came as a failure is told as one of
        // these alone; an answer read is told none.
        const bool saysCut = text.contains(QStringLiteral("انقطع رد الخادم على دفعة"));
        const bool saysUnread = text.contains(QStringLiteral("تعذرت قراءة رد الخادم على دفعة"));
        const bool saysFailure = text.contains(QStringLiteral("أجاب الخادم بخطأ على دفعة"));
        const int doubts = int(saysCut) + int(saysUnread) + int(saysFailure);
        QVERIFY2(doubts == (expected == Told::answerLostListShowsIt ? 1 : 0), qPrintable(text));
    };
    road.reload = [](AppController& c) { return c.catalogue().refreshProducts(); };
    road.count = [](const AppController& c, const QString& name) {
        return countOf(
            c.catalogue().products(), [](const Product& p) { return p.name; }, name);
    };
    road.alsoHolds = holdsItsPicture;
    road.waitsMinutes = true;
    return road;
}

}  // namespace test_change_faults
