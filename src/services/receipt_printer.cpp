/*
 * Turns a sale's details into a fixed-width plain-text receipt and prints it. composeText builds
 * the lines, writeReceiptFile puts them into a new file inside a private temporary folder, and
 * ReceiptPrintAdapter::printFile prints that file. The file and folder are removed whether
 * printing worked or not. printSale wraps the whole path to log any failure before passing it on
 * unchanged.
 */
#include "services/receipt_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <exception>

#include "core/local_failure.h"
#include "core/number_text.h"
#include "core/timestamp.h"
#include "platform/receipt_print_adapter.h"

namespace {

const QString currency = QStringLiteral(" DZD");

QString money(double value) {
    return formatTwoDecimals(value) + currency;
}

// Whole quantities print without decimals and others with three: 2 gives "2", 1.5 gives "1.500".
QString pieceQuantity(double quantity) {
    return std::floor(quantity) == quantity ? QString::number(quantity, 'f', 0)
                                            : QString::number(quantity, 'f', 3);
}

QString quantityLine(const SaleDetailLine& line) {
    // Weight lines show the quantity, the price per basis quantity and the line total; the total
    // is printed as recorded, not recomputed here.
    if (line.measureMode == ProductMeasureMode::weight) {
        return QString::number(line.quantity, 'f', 3) + QStringLiteral(" kg x ") +
               formatTwoDecimals(line.unitPrice) + QStringLiteral(" DZD / ") +
               QString::number(line.priceBasisQuantity, 'f', 3) + QStringLiteral(" kg = ") +
               money(line.lineTotal);
    }
    return pieceQuantity(line.quantity) + QStringLiteral(" x ") +
           formatTwoDecimals(line.unitPrice) + QStringLiteral(" = ") + money(line.lineTotal);
}

// Only ASCII letters, digits, '.', '_' and '-' pass, so no path separator or other character can
// reach the file name.
bool isSafeFileNameCharacter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
           c == U'.' || c == U'_' || c == U'-';
}

void writeReceiptFile(const QString& path, const QString& text) {
    QFile file(path);
    // NewOnly fails when the file already exists, so an existing file is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw FileSystemException::notWritten(path, file.errorString());
    }
    // QString::toUtf8 writes no byte-order mark.
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // The error text is taken before close(); close() flushes again, and a failure there is caught
    // by the error() check below.
    const QString error = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // The file is ours: a half-written receipt is not left behind.
        QFile::remove(path);
        throw FileSystemException::notWritten(path, error);
    }
}

}  // namespace

QString ReceiptPrinter::composeText(const SaleDetails& details) {
    // Both rules are 42 characters wide.
    const QString equals(42, u'=');
    const QString hyphens(42, u'-');
    QStringList lines;
    lines << QString(14, u' ') + QStringLiteral("Orvane POS");
    lines << equals;
    lines << QStringLiteral("وصل رقم: ") + details.saleNumber;
    lines << QStringLiteral("التاريخ: ") + localMinuteText(details.soldAtUtc);
    lines << QStringLiteral("الكاشير: ") + details.cashierName;
    lines << QStringLiteral("الصندوق: ") + details.registerName;
    lines << hyphens;
    for (const SaleDetailLine& line : details.items) {
        lines << line.productName;
        lines << quantityLine(line);
    }
    lines << hyphens;
    lines << QStringLiteral("المجموع: ") + money(details.subtotal);
    // Discount, cash and return lines appear only when their amount is above zero; cash received
    // brings the change due along with it.
    if (details.discountAmount > 0) {
        lines << QStringLiteral("الخصم: ") + money(details.discountAmount);
    }
    lines << QStringLiteral("الإجمالي: ") + money(details.total);
    lines << hyphens;
    for (const SalePayment& payment : details.payments) {
        lines << label(payment.method) + QStringLiteral(": ") + money(payment.amount);
    }
    if (details.cashReceived > 0) {
        lines << QStringLiteral("النقد المستلم: ") + money(details.cashReceived);
        lines << QStringLiteral("الباقي: ") + money(details.changeDue);
    }
    if (details.returnedAmount > 0) {
        lines << QStringLiteral("المرتجع: ") + money(details.returnedAmount);
        lines << QStringLiteral("المتبقي: ") + money(details.netTotal);
    }
    lines << equals;
    lines << QString(13, u' ') + QStringLiteral("شكرا لزيارتكم");

    QString text;
    for (const QString& line : lines) {
        text += line;
        text += u'\n';
    }
    return text;
}

QString ReceiptPrinter::receiptFileName(const QString& saleNumber) {
    QString name = QStringLiteral("orvane_");
    // Working on UCS-4 turns a character outside the BMP into a single '_' rather than two, and
    // the cast to char16_t is applied only to ASCII characters that passed; "S-12/3" gives
    // "orvane_S-12_3.txt".
    for (const char32_t c : saleNumber.toUcs4()) {
        name += isSafeFileNameCharacter(c) ? QChar(char16_t(c)) : QChar(u'_');
    }
    return name + QStringLiteral(".txt");
}

namespace {

QCoro::Task<void> writeAndPrint(SaleDetails details) {
    // A folder of its own (readable by this user only) for every print: a file left under the
    // fixed name by a crash, or put there by another user, cannot block or replace this one,
    // and two prints of one sale never share a file. The folder goes with the coroutine.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("orvane_receipt_XXXXXX")));
    if (!folder.isValid()) {
        // The folder that could not take it is the one to name.
        throw FileSystemException::notWritten(QDir::tempPath(), folder.errorString());
    }
    const QString path = folder.filePath(ReceiptPrinter::receiptFileName(details.saleNumber));
    writeReceiptFile(path, ReceiptPrinter::composeText(details));

    // The failure is kept rather than handled in the catch, so the file is removed on both paths
    // before the same exception goes on; the folder is removed when the QTemporaryDir is
    // destroyed.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> printing = ReceiptPrintAdapter::printFile(path);
        co_await std::move(printing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (QFile::exists(path)) {
        QFile::remove(path);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace

QCoro::Task<void> ReceiptPrinter::printSale(SaleDetails details) {
    try {
        QCoro::Task<void> printing = writeAndPrint(std::move(details));
        co_await std::move(printing);
    } catch (...) {
        // The user reads the sentence and the file; what else it was is for whoever mends it.
        qCWarning(printLog).noquote() << failureDetailLine(std::current_exception());
        // After logging, the same exception goes on to the caller unchanged.
        throw;
    }
}
