/*
 * Turns the codes of refused requests into fixed Arabic texts through one lookup table, and builds
 * the texts for requests that got no usable answer. friendlyMessage looks a code up in the table
 * and falls back to the server's own wording, and knownProblemCodeCount reports the table's size.
 * Each RequestFailureTexts function glues fixed Arabic pieces around a path or address passed
 * through leftToRightIsolate, so the Latin text keeps its order inside the right-to-left sentence.
 * The table is the only state, and it is built on first use.
 */
#include "core/problem_messages.h"

#include <QHash>

#include "core/text.h"

namespace {

// Problem code -> the text shown in place of the server's wording. Each code appears once.
const QHash<QString, QString>& problemMessages() {
    // A function-local static is built once, on the first call, and C++ makes that first
    // construction thread-safe. Later calls get the same table by reference. A code the server
    // sends that has no entry here shows the server's wording until an entry is added. Keys must
    // be written in the exact lower case the problem reader produces.
    static const QHash<QString, QString> table = {
        {QStringLiteral("invalid_credentials"),
         QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة.")},
        {QStringLiteral("device_identity_required"),
         QStringLiteral("تعذر إنشاء هوية ثابتة لهذا الجهاز.")},
        {QStringLiteral("device_not_registered"),
         QStringLiteral("هذا الجهاز غير مقترن. أدخل رمز الاقتران من جهاز المالك.")},
        {QStringLiteral("login_forbidden"),
         QStringLiteral("رفض الخادم تسجيل الدخول لهذا الجهاز. إذا كان الهاتف جديدًا، استخدم رمز "
                        "الاقتران من جهاز المالك.")},
        {QStringLiteral("invalid_login_request"),
         QStringLiteral("تحقق من اسم المستخدم وكلمة المرور.")},
        {QStringLiteral("invalid_server_response"),
         QStringLiteral("وصل التطبيق إلى الخادم، لكن تعذر قراءة استجابته. حدّث الخادم والتطبيق إلى "
                        "النسخة المتوافقة.")},
        {QStringLiteral("invalid_request_headers"),
         QStringLiteral("تعذر إرسال معلومات الجهاز. ثبّت أحدث نسخة من تطبيق الهاتف.")},
        {QStringLiteral("invalid_product_image_size"),
         QStringLiteral("يجب أن يكون حجم صورة المنتج أقل من 4 ميغابايت.")},
        {QStringLiteral("unsupported_product_image"),
         QStringLiteral("اختر صورة بصيغة JPEG أو PNG أو WebP.")},
        {QStringLiteral("invalid_product_image"), QStringLiteral("ملف صورة المنتج غير صالح.")},
        {QStringLiteral("product_image_required"), QStringLiteral("اختر صورة المنتج أولًا.")},
        {QStringLiteral("product_image_not_found"),
         QStringLiteral("لا توجد صورة محفوظة لهذا المنتج.")},
        {QStringLiteral("barcode_generation_exhausted"),
         QStringLiteral("تعذر توليد باركود فريد. أعد المحاولة.")},
        {QStringLiteral("access_denied"), QStringLiteral("لا توجد صلاحية لتنفيذ هذه العملية.")},
        {QStringLiteral("resource_not_found"),
         QStringLiteral("المسار المطلوب غير موجود على الخادم.")},
        {QStringLiteral("device_disabled"),
         QStringLiteral("عطّل مالك النظام هذا الجهاز. اطلب منه أن يعيد تفعيله في صفحة الأجهزة "
                        "الموثوقة، أو أن يعطيك رمز اقتران جديد.")},
        {QStringLiteral("invalid_pairing_code"),
         QStringLiteral("رمز الاقتران غير صالح أو منتهي أو مستعمل.")},
        {QStringLiteral("cannot_disable_current_device"),
         QStringLiteral("لا يمكن تعطيل الجهاز المستعمل حاليًا.")},
        {QStringLiteral("device_register_mismatch"),
         QStringLiteral("هذا الجهاز مرتبط بكاشير آخر.")},
        {QStringLiteral("authentication_required"),
         QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد.")},
        {QStringLiteral("cash_session_already_open"),
         QStringLiteral("يوجد صندوق مفتوح على هذا الكاشير.")},
        {QStringLiteral("cash_session_required"),
         QStringLiteral("يجب فتح الصندوق قبل تنفيذ البيع.")},
        {QStringLiteral("invalid_cash_movement"),
         QStringLiteral("تحقق من نوع حركة الصندوق ومبلغها وتصنيفها.")},
        {QStringLiteral("insufficient_stock"),
         QStringLiteral("الكمية المطلوبة غير متوفرة في المخزون.")},
        {QStringLiteral("duplicate_product_identifier"),
         QStringLiteral("رمز المنتج أو الباركود أو PLU مستعمل سابقًا.")},
        {QStringLiteral("invalid_product_import_size"),
         QStringLiteral("عدد الباركودات في دفعة الفحص غير صالح.")},
        {QStringLiteral("invalid_product_import_batch_size"),
         QStringLiteral("دفعة الاستيراد كبيرة جدًا. سيقسمها التطبيق تلقائيًا.")},
        {QStringLiteral("invalid_product_import_workbook"),
         QStringLiteral("ملف Excel المحدد غير صالح أو ليس قالب استيراد المنتجات.")},
        {QStringLiteral("product_import_barcode_column_missing"),
         QStringLiteral("ملف Excel لا يحتوي عمود الباركود المطلوب.")},
        {QStringLiteral("product_import_workbook_too_large"),
         QStringLiteral("ملف Excel يحتوي عددًا أكبر من المنتجات المسموح به في دفعة واحدة.")},
        {QStringLiteral("invalid_ean13_checksum"),
         QStringLiteral("الباركود EAN-13 غير صحيح: رقم التحقق الأخير لا يطابق الكود.")},
        {QStringLiteral("unknown_import_category"),
         QStringLiteral("يوجد قسم في Excel غير موجود. صححه أو فعّل إنشاء الأقسام المفقودة.")},
        {QStringLiteral("invalid_scale_barcode"),
         QStringLiteral("باركود الميزان غير صالح أو لا يطابق ملفًا مفعّلًا.")},
        {QStringLiteral("invalid_scale_profile"),
         QStringLiteral("تحقق من طول الباركود والبادئة ومواضع PLU والقيمة ورقم الفحص.")},
        {QStringLiteral("scale_profile_not_found"),
         QStringLiteral("ملف باركود الميزان غير موجود.")},
        {QStringLiteral("invalid_scale_barcode_profile"),
         QStringLiteral("ملف باركود الميزان المحدد غير صالح لهذا المتجر.")},
        {QStringLiteral("scale_settings_require_weight_product"),
         QStringLiteral("إعدادات الميزان متاحة للمنتجات الموزونة فقط.")},
        {QStringLiteral("invalid_measure_mode"), QStringLiteral("طريقة بيع المنتج غير مدعومة.")},
        {QStringLiteral("scale_barcode_product_mismatch"),
         QStringLiteral("باركود الميزان لا يطابق المنتج أو ملف الميزان المحدد.")},
        {QStringLiteral("manual_weight_not_allowed"),
         QStringLiteral("هذا المنتج لا يقبل الوزن اليدوي؛ استعمل ملصق الميزان.")},
        {QStringLiteral("weighted_quantity_out_of_range"),
         QStringLiteral("الوزن خارج الحد الأدنى أو الأقصى المحدد للمنتج.")},
        {QStringLiteral("invalid_weighted_quantity"),
         QStringLiteral("وزن السلة المعلقة لا يطابق حدود المنتج أو دقة الميزان.")},
        {QStringLiteral("invalid_weight_increment"),
         QStringLiteral("الوزن لا يطابق دقة الميزان المحددة للمنتج.")},
        {QStringLiteral("measure_mode_requires_zero_stock"),
         QStringLiteral("لا يمكن تغيير طريقة البيع إلا عندما يصبح رصيد المنتج صفرًا.")},
        {QStringLiteral("invalid_weight_product"),
         QStringLiteral("تحقق من PLU وقاعدة السعر ودقة الوزن وحدود البيع.")},
        {QStringLiteral("duplicate_scale_profile"),
         QStringLiteral("اسم ملف باركود الميزان مستعمل سابقًا.")},
        {QStringLiteral("scale_profile_in_use"),
         QStringLiteral("ملف الميزان مرتبط ببيانات تشغيلية؛ عطّله بدل حذفه.")},
        {QStringLiteral("system_scale_profile_cannot_be_deleted"),
         QStringLiteral("يمكن تعديل القالب المدمج أو تعطيله، ولا يمكن حذفه.")},
        {QStringLiteral("duplicate_username"), QStringLiteral("اسم المستخدم مستعمل سابقًا.")},
        {QStringLiteral("duplicate_register_code"),
         QStringLiteral("رمز هذه الكاشية مستعمل سابقًا.")},
        {QStringLiteral("register_has_open_cash_session"),
         QStringLiteral("أغلق صندوق الكاشية قبل تعطيلها.")},
        {QStringLiteral("cannot_disable_current_user"),
         QStringLiteral("لا يمكن تعطيل الحساب المستخدم حاليًا.")},
        {QStringLiteral("weak_password"),
         QStringLiteral("يجب أن تتكون كلمة المرور من 8 محارف على الأقل.")},
        {QStringLiteral("supplier_not_found"), QStringLiteral("المورد غير موجود أو غير مفعل.")},
        {QStringLiteral("invalid_supplier_payment"),
         QStringLiteral("تحقق من مبلغ دفعة المورد وطريقتها.")},
        {QStringLiteral("invalid_supplier_payment_date"),
         QStringLiteral("تاريخ دفعة المورد غير صالح.")},
        {QStringLiteral("supplier_payment_exceeds_balance"),
         QStringLiteral("لا يمكن أن تتجاوز الدفعة رصيد المورد المستحق.")},
        {QStringLiteral("supplier_payment_not_found"), QStringLiteral("دفعة المورد غير موجودة.")},
        {QStringLiteral("open_cash_session_required"),
         QStringLiteral("افتح صندوقًا للمستخدم والكاشي الحاليين أولًا.")},
        {QStringLiteral("duplicate_purchase_product"),
         QStringLiteral("لا تكرر المنتج داخل فاتورة الشراء.")},
        {QStringLiteral("sale_not_returnable"),
         QStringLiteral("هذه الفاتورة ملغاة أو مرجعة بالكامل.")},
        {QStringLiteral("invalid_return_quantity"),
         QStringLiteral("كمية الإرجاع أكبر من الكمية المتاحة.")},
        {QStringLiteral("inventory_quantity_unchanged"),
         QStringLiteral("الكمية الفعلية مطابقة للمخزون الحالي.")},
        {QStringLiteral("expiry_batch_required"),
         QStringLiteral("هذا المنتج يتطلب رقم دفعة وتاريخ انتهاء الصلاحية.")},
        {QStringLiteral("invalid_expiry_date"), QStringLiteral("تاريخ انتهاء الصلاحية غير صالح.")},
        {QStringLiteral("insufficient_unexpired_stock"),
         QStringLiteral("لا توجد كمية صالحة كافية لإتمام البيع.")},
        {QStringLiteral("expiry_product_requires_batch_operation"),
         QStringLiteral("استخدم المشتريات أو شاشة الصلاحية والتالف لهذا المنتج.")},
        {QStringLiteral("insufficient_batch_stock"),
         QStringLiteral("الكمية تتجاوز رصيد الدفعة المختارة.")},
        {QStringLiteral("batch_not_expired"),
         QStringLiteral("لا يمكن تسجيل هذه الدفعة كمنتهية قبل تاريخ انتهائها.")},
        {QStringLiteral("product_does_not_track_stock"),
         QStringLiteral("هذا المنتج غير مفعّل لمتابعة المخزون.")},
        {QStringLiteral("database_unavailable"),
         QStringLiteral("قاعدة البيانات المحلية غير متاحة.")},
        {QStringLiteral("admin_required"), QStringLiteral("هذه العملية متاحة لمالك النظام فقط.")},
        {QStringLiteral("backup_not_configured"),
         QStringLiteral("أداة النسخ الاحتياطي غير مهيأة على جهاز الخادم.")},
        {QStringLiteral("maintenance_credential_not_configured"),
         QStringLiteral("اعتماد صيانة MySQL المشفر غير مهيأ على جهاز الخادم.")},
        {QStringLiteral("backup_start_failed"),
         QStringLiteral("تعذر تشغيل أداة النسخ على جهاز الخادم.")},
        {QStringLiteral("backup_failed"), QStringLiteral("فشل إنشاء النسخة الاحتياطية.")},
        {QStringLiteral("backup_timeout"),
         QStringLiteral("استغرق النسخ الاحتياطي وقتًا أطول من المسموح.")},
        {QStringLiteral("backup_file_missing"), QStringLiteral("انتهى النسخ دون إنشاء ملف صالح.")},
        {QStringLiteral("invalid_backup_file"), QStringLiteral("ملف النسخة الاحتياطية غير صالح.")},
        {QStringLiteral("backup_file_not_found"),
         QStringLiteral("ملف النسخة الاحتياطية غير موجود.")},
        {QStringLiteral("restore_confirmation_required"),
         QStringLiteral("لم يتم تأكيد الاستعادة بصورة صحيحة.")},
        {QStringLiteral("restore_open_cash_sessions"),
         QStringLiteral("يجب إغلاق جميع الصناديق قبل استعادة نسخة احتياطية.")},
        {QStringLiteral("restore_already_running"),
         QStringLiteral("توجد عملية استعادة قيد التنفيذ.")},
        {QStringLiteral("restore_not_configured"),
         QStringLiteral("أداة الاستعادة الآمنة غير مهيأة على جهاز الخادم.")},
        {QStringLiteral("restore_start_failed"),
         QStringLiteral("تعذر بدء عملية الاستعادة الآمنة.")},
        {QStringLiteral("invalid_export_kind"), QStringLiteral("نوع التصدير المطلوب غير مدعوم.")},
    };
    // Returned by const reference, so callers read the one shared table and cannot change it.
    return table;
}

}  // namespace

// Example: code "weak_password" gives the fixed text about passwords of at least 8 characters. A
// code missing from the table gives `message` back, and so does no code at all, even when
// `message` is empty.
QString friendlyMessage(const std::optional<QString>& code, const QString& message) {
    // Without a code there is nothing to look up, so the server's wording is the only text
    // available.
    if (!code) {
        return message;
    }
    // QHash::value with a default returns that default when the key is missing, so an unknown code
    // needs no branch of its own. The match is exact: "Weak_Password" finds nothing and yields
    // `message`.
    return problemMessages().value(*code, message);
}

// The count is of distinct keys, since a QHash holds each key once. It grows by one for each new
// code added to the table.
qsizetype knownProblemCodeCount() {
    return problemMessages().size();
}

namespace RequestFailureTexts {

// This is the only text that names the server's address rather than a request path. The isolated
// address sits between the opening clause and the sentence asking to check the server and the
// network.
QString unreachable(const QString& serverAddress) {
    return QStringLiteral("تعذر الاتصال بالخادم ") + leftToRightIsolate(serverAddress) +
           QStringLiteral(". تحقق من تشغيل الخادم والشبكة.");
}

// The full stop is appended after the isolate, outside the left-to-right run, so it lands at the
// end of the right-to-left sentence instead of inside the path.
QString timedOut(const QString& path) {
    return QStringLiteral("انتهت مهلة الاتصال بالمسار ") + leftToRightIsolate(path) + u'.';
}

// `reason` is appended as given, after a colon, with no isolation. An empty reason leaves the text
// ending in ": ".
QString protocolFailed(const QString& path, const QString& reason) {
    return QStringLiteral("فشل طلب الخادم للمسار ") + leftToRightIsolate(path) +
           QStringLiteral(": ") + reason;
}

// The isolated path sits in the middle of the sentence, between the clause saying the server was
// reached and the request to check that the server's version matches.
QString unreadableAnswer(const QString& path) {
    return QStringLiteral("وصل التطبيق إلى الخادم، لكن استجابة المسار ") +
           leftToRightIsolate(path) +
           QStringLiteral(" ليست بصيغة JSON المتوقعة. تحقق من توافق إصدار الخادم.");
}

// Built from three literals so the hint to reopen the app follows the sentence about unsupported
// characters in the device information. The path is isolated in the same way as in the other
// texts.
QString headersNotSendable(const QString& path) {
    return QStringLiteral("تعذر تجهيز طلب ") + leftToRightIsolate(path) +
           QStringLiteral(" بسبب محارف غير مدعومة في معلومات الجهاز. ") +
           QStringLiteral("أعد فتح التطبيق ثم حاول مجددًا.");
}

// Both the failing path and the sample server address are isolated. This keeps the sample's
// digits, dots, colon and slashes in left-to-right order inside the Arabic sentence.
QString addressNotFormed(const QString& path) {
    return QStringLiteral("تعذر تكوين عنوان الطلب ") + leftToRightIsolate(path) +
           QStringLiteral(". أعد كتابة عنوان الخادم كاملًا مثل ") +
           leftToRightIsolate(QStringLiteral("http://192.168.1.10:5088")) + u'.';
}

}  // namespace RequestFailureTexts
