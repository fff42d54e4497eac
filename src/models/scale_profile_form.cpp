/*
 * Holds the scale-profile dialog's fields as text, fills them from a stored profile, and turns
 * them back into a draft. forProfile fills the fields. check() gives one message per failing
 * field. draft() runs check() first and builds the result only when no message is set. It reads
 * each value with the same readWholeNumber and readTolerance that check() used, so every value it
 * reads has just been accepted. The static readers and isValidPrefix keep no state, so a test can
 * call them on their own.
 */
#include "models/scale_profile_form.h"

#include <QRegularExpression>

#include <cmath>

#include "core/number_text.h"
#include "core/text.h"

const QString ScaleProfileForm::requiredText = QStringLiteral("هذا الحقل مطلوب");
const QString ScaleProfileForm::prefixText = QStringLiteral("أرقام أو ? فقط");
const QString ScaleProfileForm::integerText = QStringLiteral("عدد غير صحيح");
const QString ScaleProfileForm::decimalText = QStringLiteral("قيمة غير صحيحة");

// An absent profile keeps the member defaults unchanged. A present one has every number written
// back as text, so check() and draft() treat edited and new profiles the same way.
ScaleProfileForm ScaleProfileForm::forProfile(const std::optional<ScaleBarcodeProfile>& profile) {
    ScaleProfileForm form;
    if (!profile) {
        return form;
    }
    const auto whole = [](qint64 value) { return QString::number(value); };
    form.name = profile->name;
    form.symbology = profile->symbology;
    form.prefixPattern = profile->prefixPattern;
    form.totalLength = whole(profile->totalLength);
    form.pluStartPosition = whole(profile->pluStartPosition);
    form.pluLength = whole(profile->pluLength);
    form.valueKind = profile->valueKind;
    form.valueStartPosition = whole(profile->valueStartPosition);
    form.valueLength = whole(profile->valueLength);
    form.valueDecimalPlaces = whole(profile->valueDecimalPlaces);
    form.checksumMode = profile->checksumMode;
    form.priceRoundingTolerance = formatShortestDecimal(profile->priceRoundingTolerance);
    form.priority = whole(profile->priority);
    form.isActive = profile->isActive;
    // Only a system template fixes its name; check() then stops requiring the name field, and
    // draft() ignores what was typed there.
    if (profile->isSystemTemplate) {
        form.fixedName = profile->name;
    }
    return form;
}

bool ScaleProfileForm::Errors::any() const {
    // This list names all ten message fields of Errors. A field added to Errors but not here would
    // let draft() go ahead despite its message.
    for (const auto* error : {&name, &prefixPattern, &totalLength, &pluStartPosition, &pluLength,
                              &valueStartPosition, &valueLength, &valueDecimalPlaces,
                              &priceRoundingTolerance, &priority}) {
        if (error->has_value()) {
            return true;
        }
    }
    return false;
}

std::optional<qint64> ScaleProfileForm::readWholeNumber(const QString& text) {
    // Digits with at most one leading sign, after trimming: " 12 " and "+12" pass, while "1.0",
    // "1e3" and "" do not.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = trimText(text);
    if (!pattern.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // toLongLong fails on a digit run too large for qint64, which is then refused too. "-0" reads
    // as 0 and is kept, while "-1" is refused.
    if (!ok || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ScaleProfileForm::readTolerance(const QString& text) {
    // The shared number reader refuses what is not finite; "-0" is no negative number.
    const std::optional<double> value = parseNumber(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    // -0.0 compares equal to 0, so this returns +0.0 for it and the draft never carries a negative
    // zero.
    return *value == 0 ? 0.0 : *value;
}

bool ScaleProfileForm::isValidPrefix(const QString& text) {
    // One to twenty characters, each a digit or '?': "21" and "2?" pass, while "", "21a" and any
    // 21-character pattern fail.
    static const QRegularExpression pattern(QStringLiteral("^[0-9?]{1,20}$"));
    return pattern.match(trimText(text)).hasMatch();
}

ScaleProfileForm::Errors ScaleProfileForm::check() const {
    Errors errors;
    // A fixed name is never checked, since draft() uses it in place of the typed one.
    if (!fixedName && isBlank(name)) {
        errors.name = requiredText;
    }
    if (!isValidPrefix(prefixPattern)) {
        errors.prefixPattern = prefixText;
    }
    const auto whole = [](const QString& text) {
        // Only the form and the sign are checked here: a zero length, or a start position beyond
        // totalLength, still passes.
        return readWholeNumber(text) ? std::nullopt : std::optional(integerText);
    };
    errors.totalLength = whole(totalLength);
    errors.pluStartPosition = whole(pluStartPosition);
    errors.pluLength = whole(pluLength);
    errors.valueStartPosition = whole(valueStartPosition);
    errors.valueLength = whole(valueLength);
    errors.valueDecimalPlaces = whole(valueDecimalPlaces);
    errors.priority = whole(priority);
    if (!readTolerance(priceRoundingTolerance)) {
        errors.priceRoundingTolerance = decimalText;
    }
    return errors;
}

std::optional<ScaleBarcodeProfileDraft> ScaleProfileForm::draft() const {
    // Every dereference below depends on this check, because each text was just accepted by the
    // same reader inside check().
    if (check().any()) {
        return std::nullopt;
    }
    ScaleBarcodeProfileDraft draft;
    // A fixed name is used untrimmed, as stored; a typed name is trimmed.
    draft.name = fixedName ? *fixedName : trimText(name);
    draft.symbology = symbology;
    draft.prefixPattern = trimText(prefixPattern);
    draft.totalLength = *readWholeNumber(totalLength);
    draft.pluStartPosition = *readWholeNumber(pluStartPosition);
    draft.pluLength = *readWholeNumber(pluLength);
    draft.valueKind = valueKind;
    draft.valueStartPosition = *readWholeNumber(valueStartPosition);
    draft.valueLength = *readWholeNumber(valueLength);
    draft.valueDecimalPlaces = *readWholeNumber(valueDecimalPlaces);
    draft.checksumMode = checksumMode;
    draft.priceRoundingTolerance = *readTolerance(priceRoundingTolerance);
    draft.priority = *readWholeNumber(priority);
    draft.isActive = isActive;
    return draft;
}
