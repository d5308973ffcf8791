#pragma once

#include <ostream>

#include <QString>

// GoogleTest shows a QString in a failed expectation as its text rather than its bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
