/*
 * These data-driven Qt tests cover the readers that turn typed form text into request drafts for
 * cash movements, tills and users. Each row gives raw input and checks two things: the exact
 * per-field error text, and whether a draft comes out. When a draft does come out, the test also
 * checks its trimmed or normalized fields. Further tests check the label shown for each type or
 * role code and the lists of choices the forms offer.
 */
#include <QTest>

#include "models/administration_forms.h"
#include "support/test_main.h"

namespace test_administration_forms {

namespace {

// The readers' messages are compared by exact text, so any change of wording there must be copied
// into these constants.
const QString kAmountError = QStringLiteral("أدخل مبلغًا أكبر من صفر");
const QString kCategoryError = QStringLiteral("التصنيف مطلوب");
const QString kRequired = QStringLiteral("هذا الحقل مطلوب.");
const QString kShortPassword = QStringLiteral("أدخل 8 محارف على الأقل.");

}  // namespace

class AdministrationFormsTest : public QObject {
    Q_OBJECT

private slots:
    void cashMovementAmounts_data();
    void cashMovementAmounts();
    void cashMovementCategoryAndNote();
    void movementTypeNames();
    void tillDrafts_data();
    void tillDrafts();
    void userForms_data();
    void userForms();
};

void AdministrationFormsTest::cashMovementAmounts_data() {
    QTest::addColumn<QString>("typed");
    // An empty optional means the form must refuse the text and show kAmountError, while a value
    // is the amount the draft must carry.
    QTest::addColumn<std::optional<double>>("amount");  // none: refused
    QTest::newRow("zero") << "0" << std::optional<double>();
    QTest::newRow("negative") << "-5" << std::optional<double>();
    QTest::newRow("letters") << "abc" << std::optional<double>();
    QTest::newRow("empty") << "  " << std::optional<double>();
    // 1e999 overflows to infinity and nan reads as not-a-number, so a reader that only rejects
    // values at or below zero would let both through.
    QTest::newRow("infinite") << "1e999" << std::optional<double>();
    QTest::newRow("not a number") << "nan" << std::optional<double>();
    // A comma works as the decimal separator, so 12,5 must read as 12.5.
    QTest::newRow("comma") << "12,5" << std::optional<double>(12.5);
    QTest::newRow("blanks around") << " 300 " << std::optional<double>(300);
    // Rounded by the request, not here.
    QTest::newRow("three decimals") << "12.345" << std::optional<double>(12.345);
}

void AdministrationFormsTest::cashMovementAmounts() {
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, amount);
    // A fixed non-blank category and an empty note keep the other checks quiet, so only the typed
    // amount decides the outcome.
    const CashMovementForm form =
        readCashMovementForm(CashMovement::deposit, typed, QStringLiteral("فكة"), QString());
    // The error is expected exactly when no amount is, and a draft exactly when one is.
    QCOMPARE(form.amountError, amount ? std::nullopt : std::optional(kAmountError));
    QCOMPARE(form.draft.has_value(), amount.has_value());
    if (amount) {
        QCOMPARE(form.draft->amount, *amount);
        QCOMPARE(form.draft->movementType, CashMovement::deposit);
    }
}

void AdministrationFormsTest::cashMovementCategoryAndNote() {
    // Both messages at once, under their fields.
    const CashMovementForm empty =
        readCashMovementForm(CashMovement::expense, QStringLiteral("0"), QStringLiteral("   "), {});
    QCOMPARE(empty.amountError, kAmountError);
    QCOMPARE(empty.categoryError, kCategoryError);
    // Either error alone is enough to withhold the draft.
    QVERIFY(!empty.draft);

    // The category is trimmed, and a note made only of blanks must become no note at all rather
    // than an empty string.
    const CashMovementForm blankNote = readCashMovementForm(
        CashMovement::expense, QStringLiteral("50"), QStringLiteral(" نقل "), QStringLiteral("  "));
    QCOMPARE(blankNote.draft->category, QStringLiteral("نقل"));
    QVERIFY(!blankNote.draft->note);

    const CashMovementForm note =
        readCashMovementForm(CashMovement::withdrawal, QStringLiteral("50"), QStringLiteral("بنك"),
                             QStringLiteral("\n إيداع بنكي \n"));
    // Newlines count as blanks when the note is trimmed.
    QCOMPARE(note.draft->note, QStringLiteral("إيداع بنكي"));
}

void AdministrationFormsTest::movementTypeNames() {
    // Codes 1 to 4 have their own names, and any other code, here 0 and 9, falls back to the
    // generic movement label.
    const QList<std::pair<qint64, QString>> table = {
        {1, QStringLiteral("مصروف")},      {2, QStringLiteral("إيداع")},
        {3, QStringLiteral("سحب")},        {4, QStringLiteral("دفع مورد")},
        {0, QStringLiteral("حركة صندوق")}, {9, QStringLiteral("حركة صندوق")},
    };
    for (const auto& [type, label] : table) {
        QCOMPARE(cashMovementTypeLabel(type), label);
    }
    QList<qint64> offered;
    for (const CashMovementTypeChoice& choice : cashMovementTypeChoices()) {
        offered.push_back(choice.movementType);
    }
    // A supplier payment is never made by hand.
    QCOMPARE(offered, (QList<qint64>{1, 2, 3}));
    // A choice's label can differ from cashMovementTypeLabel. For example, the deposit choice at
    // index 1 carries the longer wording.
    QCOMPARE(cashMovementTypeChoices().at(1).label, QStringLiteral("إيداع في الصندوق"));
}

void AdministrationFormsTest::tillDrafts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sentName");  // empty: refused
    QTest::addColumn<QString>("sentCode");
    // The name is trimmed, and the device code is trimmed and upper-cased while inner blanks and
    // hyphens stay as typed.
    QTest::newRow("code cleaned") << "  الكاشير 3 "
                                  << " pos-03 "
                                  << "الكاشير 3"
                                  << "POS-03";
    QTest::newRow("inner blanks and digits") << "Till b"
                                             << "a b-9"
                                             << "Till b"
                                             << "A B-9";
    // After trimming, a one-character name is refused even with a good code, and below a
    // two-character code is refused even with a good name.
    QTest::newRow("one letter name") << " ك "
                                     << "POS-03"
                                     << ""
                                     << "";
    QTest::newRow("two character code") << "الكاشير"
                                        << " p3 "
                                        << ""
                                        << "";
    QTest::newRow("both short") << ""
                                << ""
                                << ""
                                << "";
}

void AdministrationFormsTest::tillDrafts() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, sentName);
    QFETCH(QString, sentCode);
    const std::optional<RegisterDraft> draft = readRegisterDraft(name, code);
    // A refused draft is an empty optional, so sentCode is only checked when a draft exists.
    QCOMPARE(draft.has_value(), !sentName.isEmpty());
    if (draft) {
        QCOMPARE(draft->name, sentName);
        QCOMPARE(draft->deviceCode, sentCode);
    }
}

void AdministrationFormsTest::userForms_data() {
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<std::optional<QString>>("displayNameError");
    QTest::addColumn<std::optional<QString>>("usernameError");
    QTest::addColumn<std::optional<QString>>("passwordError");
    const std::optional<QString> none;
    QTest::newRow("valid") << "سمير"
                           << " samir "
                           << "12345678" << none << none << none;
    // Eight blanks pass, so the password length counts blanks and the password is never trimmed.
    QTest::newRow("eight blanks") << "سمير"
                                  << "samir"
                                  << "        " << none << none << none;
    // Seven characters is one short of the eight that kShortPassword asks for.
    QTest::newRow("seven characters") << "سمير"
                                      << "samir"
                                      << "1234567" << none << none << std::optional(kShortPassword);
    // A tab counts as blank, so both names get kRequired while the password alone is fine.
    QTest::newRow("blank names") << "   "
                                 << "\t"
                                 << "12345678" << std::optional(kRequired)
                                 << std::optional(kRequired) << none;
}

void AdministrationFormsTest::userForms() {
    QFETCH(QString, displayName);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(std::optional<QString>, displayNameError);
    QFETCH(std::optional<QString>, usernameError);
    QFETCH(std::optional<QString>, passwordError);
    const UserForm form = readUserForm(displayName, username, password, UserRole::stockManager);
    QCOMPARE(form.displayNameError, displayNameError);
    QCOMPARE(form.usernameError, usernameError);
    QCOMPARE(form.passwordError, passwordError);
    // A draft exists only when none of the three fields has an error.
    QCOMPARE(form.draft.has_value(), !displayNameError && !usernameError && !passwordError);
    if (form.draft) {
        QCOMPARE(form.draft->username, username.trimmed());
        QCOMPARE(form.draft->displayName, displayName.trimmed());
        // Exactly as typed, blanks included.
        QCOMPARE(form.draft->password, password);
        QCOMPARE(form.draft->role, UserRole::stockManager);
    }
    // The order of the offered roles is checked too, not just their set.
    QCOMPARE(offeredUserRoles(), (QList<UserRole>{UserRole::cashier, UserRole::stockManager,
                                                  UserRole::manager, UserRole::administrator}));
}

ORVANE_TEST_MAIN(AdministrationFormsTest)
#include "test_administration_forms.moc"
}  // namespace test_administration_forms
