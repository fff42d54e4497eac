#pragma once

#include <QList>
#include <QPair>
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
    // Every name and value of a query's parameters, in their order.
    static QueryString of(const QList<QPair<QString, QString>>& parameters);
    QString toString() const { return text_; }
    // The path followed by "?" and the query, or the bare path when there is none.
    QString appendTo(const QString& path) const;

private:
    QString text_;
};
