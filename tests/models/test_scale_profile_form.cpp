/*
 * Checks the scale-profile editing form. The form holds each field as typed text, reports one
 * optional error text per field through check(), and yields a typed draft only when no field
 * fails. forProfile fills the texts from a stored profile or, when given none, from defaults for a
 * 13-digit weight label. A system template also keeps its stored name in fixedName. The
 * data-driven case sets one field on an otherwise default form, so its result shows that field's
 * rule alone.
 */
#include <QTest>

#include "models/scale_profile_form.h"
#include "support/test_main.h"

namespace test_scale_profile_form {

class ScaleProfileFormTest : public QObject {
    Q_OBJECT

private slots:
    void newProfileDefaults();
    void fieldChecks_data();
    void fieldChecks();
    void builtInTemplateKeepsItsName();
    void existingProfileFillsTheFields();
};

void ScaleProfileFormTest::newProfileDefaults() {
    // With no stored profile the defaults apply, and they must already pass check(), since draft()
    // is present.
    const ScaleProfileForm form = ScaleProfileForm::forProfile(std::nullopt);
    const auto draft = form.draft();
    QVERIFY(draft);
    QCOMPARE(draft->name, QStringLiteral("ميزان جديد"));
    QCOMPARE(draft->symbology, ScaleBarcodeSymbology::ean13);
    QCOMPARE(draft->prefixPattern, QStringLiteral("21"));
    QCOMPARE(draft->totalLength, 13);
    QCOMPARE(draft->pluStartPosition, 3);
    QCOMPARE(draft->pluLength, 5);
    QCOMPARE(draft->valueKind, ScaleBarcodeValueKind::weight);
    QCOMPARE(draft->valueStartPosition, 8);
    QCOMPARE(draft->valueLength, 5);
    QCOMPARE(draft->valueDecimalPlaces, 3);
    QCOMPARE(draft->checksumMode, ScaleBarcodeChecksumMode::ean13);
    // The tolerance is kept as the text "1.0" in the form and as 1.0 in the draft.
    QCOMPARE(form.priceRoundingTolerance, QStringLiteral("1.0"));
    QCOMPARE(draft->priceRoundingTolerance, 1.0);
    QCOMPARE(draft->priority, 100);
    // A new profile starts inactive and without an id.
    QVERIFY(!draft->isActive);
    QVERIFY(!draft->id);
}

void ScaleProfileFormTest::fieldChecks_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");  // empty: accepted
    // The shared error texts, compared by value, let each row name the rule it expects to fail.
    const QString prefix = ScaleProfileForm::prefixText;
    const QString integer = ScaleProfileForm::integerText;
    const QString decimal = ScaleProfileForm::decimalText;
    // A prefix takes digits and '?' after trimming, up to 20 characters. Letters, an empty text,
    // 21 characters or Arabic-Indic digits fail.
    QTest::newRow("prefix 2?") << "prefix" << "2?" << QString();
    QTest::newRow("prefix with blanks") << "prefix" << " 21 " << QString();
    QTest::newRow("prefix 21A") << "prefix" << "21A" << prefix;
    QTest::newRow("prefix empty") << "prefix" << "" << prefix;
    QTest::newRow("prefix 20 characters") << "prefix" << QString(20, u'2') << QString();
    QTest::newRow("prefix 21 characters") << "prefix" << QString(21, u'2') << prefix;
    QTest::newRow("prefix Arabic digits") << "prefix" << "٢١" << prefix;
    // Whole numbers may carry a trailing blank or a plus sign and may be 0. A minus sign, a
    // decimal point, letters, an empty text or a value past 64 bits fail.
    QTest::newRow("total 13 and a blank") << "total" << "13 " << QString();
    QTest::newRow("total +13") << "total" << "+13" << QString();
    QTest::newRow("total 0") << "total" << "0" << QString();
    QTest::newRow("total -1") << "total" << "-1" << integer;
    QTest::newRow("total 1.5") << "total" << "1.5" << integer;
    QTest::newRow("total empty") << "total" << "" << integer;
    QTest::newRow("total letters") << "total" << "13a" << integer;
    QTest::newRow("total beyond 64 bits") << "total" << "99999999999999999999" << integer;
    // Exponent notation is not accepted as a whole number, even when it works out to 100.
    QTest::newRow("priority 1e2") << "priority" << "1e2" << integer;
    // The tolerance accepts a comma as the decimal point and accepts zero, but not a negative or
    // an empty text.
    QTest::newRow("tolerance 0,5") << "tolerance" << "0,5" << QString();
    QTest::newRow("tolerance 0") << "tolerance" << "0" << QString();
    QTest::newRow("tolerance -1") << "tolerance" << "-1" << decimal;
    QTest::newRow("tolerance empty") << "tolerance" << "" << decimal;
    // Not finite: refused like any text that is no number.
    QTest::newRow("tolerance inf") << "tolerance" << "inf" << decimal;
    QTest::newRow("tolerance nan") << "tolerance" << "nan" << decimal;
    QTest::newRow("tolerance 1e999") << "tolerance" << "1e999" << decimal;
    // A name of only blanks counts as missing; a real name is trimmed.
    QTest::newRow("name blank") << "name" << "  \t " << ScaleProfileForm::requiredText;
    QTest::newRow("name with blanks") << "name" << "  ميزان الخضر " << QString();
}

void ScaleProfileFormTest::fieldChecks() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    ScaleProfileForm form;
    // A pointer to the Errors member of the field under test lets one body read whichever error
    // slot the row targets.
    std::optional<QString> ScaleProfileForm::Errors::*slot = nullptr;
    if (field == "prefix") {
        form.prefixPattern = typed;
        slot = &ScaleProfileForm::Errors::prefixPattern;
    } else if (field == "total") {
        form.totalLength = typed;
        slot = &ScaleProfileForm::Errors::totalLength;
    } else if (field == "priority") {
        form.priority = typed;
        slot = &ScaleProfileForm::Errors::priority;
    } else if (field == "tolerance") {
        form.priceRoundingTolerance = typed;
        slot = &ScaleProfileForm::Errors::priceRoundingTolerance;
    } else {
        form.name = typed;
        slot = &ScaleProfileForm::Errors::name;
    }
    // The other fields keep the default texts, which pass, so any error comes from the typed
    // field.
    const ScaleProfileForm::Errors errors = form.check();
    QCOMPARE((errors.*slot).value_or(QString()), error);
    // One failed field fails the whole form and no other field reports anything.
    QCOMPARE(errors.any(), !error.isEmpty());
    QCOMPARE(form.draft().has_value(), error.isEmpty());
    if (const auto draft = form.draft()) {
        if (field == "total") {
            // An accepted total is the trimmed text as a 64-bit number, so "+13" gives 13 and "0"
            // gives 0.
            QCOMPARE(draft->totalLength, typed.trimmed().toLongLong());
        } else if (field == "tolerance") {
            // Only "0,5" and "0" are accepted tolerances among the rows; they read as 0.5 and 0.
            QCOMPARE(draft->priceRoundingTolerance, typed == "0,5" ? 0.5 : 0.0);
        } else if (field == "prefix") {
            QCOMPARE(draft->prefixPattern, typed.trimmed());
        } else if (field == "name") {
            QCOMPARE(draft->name, QStringLiteral("ميزان الخضر"));
        }
    }
}

void ScaleProfileFormTest::builtInTemplateKeepsItsName() {
    // A stored system template whose name starts with a blank.
    ScaleBarcodeProfile stored;
    stored.id = 1;
    stored.name = QStringLiteral(" ملصق الوزن EAN-13");
    stored.prefixPattern = QStringLiteral("21");
    stored.totalLength = 13;
    stored.priceRoundingTolerance = 0.05;
    stored.isSystemTemplate = true;
    stored.isActive = false;
    ScaleProfileForm form = ScaleProfileForm::forProfile(stored);
    // fixedName is filled for a system template and holds the stored name as it is.
    QCOMPARE(form.fixedName, stored.name);
    // A cleared name field is no failure for a template: its own name is saved, untrimmed.
    form.name.clear();
    // Other fields stay editable: the new prefix and the active flag reach the draft.
    form.prefixPattern = QStringLiteral("2?");
    form.isActive = true;
    const auto draft = form.draft();
    QVERIFY(draft);
    QCOMPARE(draft->name, stored.name);
    QCOMPARE(draft->prefixPattern, QStringLiteral("2?"));
    QVERIFY(draft->isActive);
}

void ScaleProfileFormTest::existingProfileFillsTheFields() {
    ScaleBarcodeProfile stored;
    stored.name = QStringLiteral("ملصقات العدد");
    stored.symbology = ScaleBarcodeSymbology::code128;
    stored.prefixPattern = QStringLiteral("23");
    stored.totalLength = 13;
    stored.pluStartPosition = 12;  // runs past the end: the dialog does not judge it
    stored.pluLength = 5;
    stored.valueKind = ScaleBarcodeValueKind::quantity;
    stored.priceRoundingTolerance = 0.05;
    stored.priority = 7;
    const ScaleProfileForm form = ScaleProfileForm::forProfile(stored);
    // 0.05 is shown as "0.05", while a whole 1 is shown as "1.0" (checked below).
    QCOMPARE(form.priceRoundingTolerance, QStringLiteral("0.05"));
    QCOMPARE(form.pluStartPosition, QStringLiteral("12"));
    // Not a template, so the name field decides the saved name.
    QVERIFY(!form.fixedName);
    const auto draft = form.draft();
    QVERIFY(draft);
    QCOMPARE(draft->pluStartPosition, 12);
    // A count profile stays a count profile unless weight or price is picked.
    QCOMPARE(draft->valueKind, ScaleBarcodeValueKind::quantity);
    // An immediately called lambda builds a default profile whose tolerance is 1.
    QCOMPARE(ScaleProfileForm::forProfile([] {
                 ScaleBarcodeProfile p;
                 p.priceRoundingTolerance = 1;
                 return p;
             }())
                 .priceRoundingTolerance,
             QStringLiteral("1.0"));
}

ORVANE_TEST_MAIN(ScaleProfileFormTest)
#include "test_scale_profile_form.moc"
}  // namespace test_scale_profile_form
