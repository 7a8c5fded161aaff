#pragma once

#include <KestioDomain/Failure.h>

#include <QString>

#include <exception>

namespace kestio {

// A failure's user-facing text: a Kestio failure's description, another exception's
// what(), a fixed text for anything else.
inline QString failureText(const std::exception_ptr &error)
{
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const Failure &failure) {
        return QString::fromUtf8(failure.description());
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
    }
    return QStringLiteral("The operation could not be completed.");
}

} // namespace kestio
