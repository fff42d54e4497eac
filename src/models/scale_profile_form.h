#pragma once

#include <QString>

#include <optional>

#include "models/scale_barcode.h"

// The profile dialog's fields as typed, and the checks "حفظ" runs on them. Pure: the dialog
// shows the texts and the messages, a table test calls the checks without widgets.
struct ScaleProfileForm {
    static const QString requiredText;  // "هذا الحقل مطلوب"
    static const QString prefixText;    // "أرقام أو ? فقط"
    static const QString integerText;   // "عدد غير صحيح"
    static const QString decimalText;   // "قيمة غير صحيحة"

    QString name = QStringLiteral("ميزان جديد");
    ScaleBarcodeSymbology symbology = ScaleBarcodeSymbology::ean13;
    QString prefixPattern = QStringLiteral("21");
    QString totalLength = QStringLiteral("13");
    QString pluStartPosition = QStringLiteral("3");
    QString pluLength = QStringLiteral("5");
    ScaleBarcodeValueKind valueKind = ScaleBarcodeValueKind::weight;
    QString valueStartPosition = QStringLiteral("8");
    QString valueLength = QStringLiteral("5");
    QString valueDecimalPlaces = QStringLiteral("3");
    ScaleBarcodeChecksumMode checksumMode = ScaleBarcodeChecksumMode::ean13;
    QString priceRoundingTolerance = QStringLiteral("1.0");
    QString priority = QStringLiteral("100");
    bool isActive = false;
    // A built-in template's name is fixed: the result carries it as stored.
    std::optional<QString> fixedName;

    // The defaults of a new profile, or the fields of an existing one.
    static ScaleProfileForm forProfile(const std::optional<ScaleBarcodeProfile>& profile);

    // The message under each field that failed, or nothing.
    struct Errors {
        std::optional<QString> name, prefixPattern, totalLength, pluStartPosition, pluLength,
            valueStartPosition, valueLength, valueDecimalPlaces, priceRoundingTolerance, priority;
        bool any() const;
    };
    Errors check() const;
    // The result when every check passes (no id: the page adds it), else nothing.
    std::optional<ScaleBarcodeProfileDraft> draft() const;

    // A whole number, 0 or more, with an optional sign and blanks around it.
    static std::optional<qint64> readWholeNumber(const QString& text);
    // A number, 0 or more, "," read as ".", finite ("inf", "nan" and "1e999" are no numbers).
    static std::optional<double> readTolerance(const QString& text);
    static bool isValidPrefix(const QString& text);
};
