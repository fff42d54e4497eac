#pragma once

#include <QString>
#include <optional>

// The text the user sees for a refused request: for a problem code the client knows, its fixed
// Arabic text; otherwise (no code, or a code of a newer server) `message` unchanged. Codes are
// compared exactly, so they must already be in lower case as the problem reader gives them.
QString friendlyMessage(const std::optional<QString>& code, const QString& message);

// How many problem codes have a fixed text.
qsizetype knownProblemCodeCount();

// The texts of a request that got no answer it could use, naming its path (up to its "?") or
// the server's address. The path or address is isolated left to right: inside the Arabic line
// "/api/sales" would otherwise be drawn "api/sales/".
namespace RequestFailureTexts {

// "تعذر الاتصال بالخادم " + address + ". تحقق من تشغيل الخادم والشبكة."
QString unreachable(const QString& serverAddress);
// "انتهت مهلة الاتصال بالمسار " + path + "."
QString timedOut(const QString& path);
// "فشل طلب الخادم للمسار " + path + ": " + what the HTTP layer said.
QString protocolFailed(const QString& path, const QString& reason);
// A success whose body is not the JSON expected.
QString unreadableAnswer(const QString& path);
// A device header that cannot be sent.
QString headersNotSendable(const QString& path);
// A path that does not form a request address with the server's.
QString addressNotFormed(const QString& path);

}  // namespace RequestFailureTexts
