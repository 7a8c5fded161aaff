#pragma once

#include <KestioDomain/Failure.h>

#include <string>
#include <utility>

namespace kestio {

// The failure of a project command: a machine code for agents ("invalid_output",
// "output_exists", "output_failed", ...) and the user-facing message, which is also its
// description. A plain value, usable on any thread.
class ProjectCommandError : public Failure
{
public:
    ProjectCommandError(std::string code, std::string message, std::string detail = {})
        : Failure(message)
        , m_code(std::move(code))
        , m_message(std::move(message))
        , m_detail(std::move(detail))
    {}

    const std::string &code() const noexcept { return m_code; }
    const std::string &message() const noexcept { return m_message; }
    // The underlying cause for diagnostics (such as "ENOSPC: ..."); may be empty.
    const std::string &detail() const noexcept { return m_detail; }

    friend bool operator==(const ProjectCommandError &a, const ProjectCommandError &b)
    {
        return a.m_code == b.m_code && a.m_message == b.m_message;
    }

private:
    std::string m_code;
    std::string m_message;
    std::string m_detail;
};

} // namespace kestio
