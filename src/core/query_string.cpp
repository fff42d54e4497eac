/*
 * Builds form-encoded query texts. formEncode turns each UTF-8 byte of a name or value into
 * itself, a "+" or a percent escape, and QueryString collects the encoded name=value pairs into
 * text_, joined by "&", in the order they were added. appendTo then attaches the result to a path.
 */
#include "core/query_string.h"

QString formEncode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    QString encoded;
    const QByteArray bytes = text.toUtf8();
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == ' ') {
            encoded.append(u'+');
        } else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                   u == '-' || u == '.' || u == '_' || u == '~') {
            encoded.append(QChar(u));
        } else {
            encoded.append(u'%');
            // The high four bits pick the first hex digit and the low four bits the second: "é",
            // whose UTF-8 bytes are C3 A9, becomes "%C3%A9".
            encoded.append(QChar(hex[u >> 4]));
            encoded.append(QChar(hex[u & 0x0F]));
        }
    }
    return encoded;
}

QueryString& QueryString::addText(const QString& name, const QString& value) {
    if (!text_.isEmpty()) {
        text_.append(u'&');
    }
    text_.append(formEncode(name));
    // With an empty value no "=" is written, so addText("a", "") after "x=1" gives "x=1&a".
    if (!value.isEmpty()) {
        text_.append(u'=');
        text_.append(formEncode(value));
    }
    return *this;
}

QueryString QueryString::of(const QList<QPair<QString, QString>>& parameters) {
    QueryString query;
    for (const auto& [name, value] : parameters) {
        query.addText(name, value);
    }
    return query;
}

QueryString& QueryString::addInteger(const QString& name, qint64 value) {
    return addText(name, QString::number(value));
}

QueryString& QueryString::addFlag(const QString& name, bool value) {
    return addText(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QueryString& QueryString::addTextIf(bool present, const QString& name, const QString& value) {
    // When absent, the builder comes back unchanged, so a chain of calls can go on.
    return present ? addText(name, value) : *this;
}

QString QueryString::appendTo(const QString& path) const {
    return text_.isEmpty() ? path : path + u'?' + text_;
}
