#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace kestio {

// The one place where the controller's UTF-8 strings and paths meet QString.
inline QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString toQString(const std::filesystem::path &path)
{
    return toQString(path.string());
}

inline std::filesystem::path toPath(const QString &path)
{
    return std::filesystem::path(path.toUtf8().toStdString());
}

} // namespace kestio
