#pragma once

#include <exception>
#include <string>

namespace kestio {

// The base of every failure Kestio throws: a typed value whose description is exactly
// its user-facing text and nothing else. Subclasses add the case or payload they
// compare by.
class Failure : public std::exception
{
public:
    explicit Failure(std::string description)
        : m_description(std::move(description))
    {}

    const std::string &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_description.c_str(); }

private:
    std::string m_description;
};

// A failure that is one case of an enumeration with a fixed text per case. `Texts`
// provides `static const char *text(Case)`.
template<typename Case, typename Texts>
class CaseFailure : public Failure
{
public:
    using Kind = Case;

    explicit CaseFailure(Case kind)
        : Failure(Texts::text(kind))
        , m_kind(kind)
    {}

    Case kind() const noexcept { return m_kind; }

    friend bool operator==(const CaseFailure &a, const CaseFailure &b)
    {
        return a.m_kind == b.m_kind;
    }

private:
    Case m_kind;
};

} // namespace kestio
