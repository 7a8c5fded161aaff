#pragma once

#include <QString>

#include <string>

namespace kestio {

// The one place where the controller's UTF-8 strings meet QString.
inline QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace kestio
