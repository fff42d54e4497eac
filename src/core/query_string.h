#pragma once

#include <QString>

// Form encoding of query texts: a space as "+", ASCII letters, digits and "-", ".", "_", "~" as
// they are, every other UTF-8 byte as "%" and two upper-case hexadecimal digits.
QString formEncode(const QString& text);

// Builds a query in a fixed parameter order. A parameter with an empty value is written as its
// bare name.
class QueryString {
public:
    QueryString& addText(const QString& name, const QString& value);
    QueryString& addInteger(const QString& name, qint64 value);
    QueryString& addFlag(const QString& name, bool value);
    QueryString& addTextIf(bool present, const QString& name, const QString& value);
    QString toString() const { return text_; }
    // The path followed by "?" and the query, or the bare path when there is none.
    QString appendTo(const QString& path) const;

private:
    QString text_;
};
