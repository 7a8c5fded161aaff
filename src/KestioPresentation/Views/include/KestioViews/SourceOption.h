#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestio {

// What a source picker chooses: a window id or a process id, both of which fit.
using SourceID = std::int64_t;

// One choice of a source picker: the identifier, the title shown as it is (never looked up),
// and the process whose application icon stands beside it.
struct SourceOption
{
    SourceID id = 0;
    QString title;
    std::int32_t processID = 0;

    friend bool operator==(const SourceOption &, const SourceOption &) = default;
};

// One entry of a filtered list: an index into the options, or none for the leading row that
// chooses nothing.
using SourceMatch = std::optional<std::size_t>;

// A picker's options with their titles folded for search once, when the list is set, so a
// keystroke folds only the query. A plain value.
class SourceOptionList final
{
public:
    SourceOptionList() = default;
    explicit SourceOptionList(std::vector<SourceOption> options);

    const std::vector<SourceOption> &options() const { return m_options; }
    // The entries listed for a query: without words (empty, or white space only) the none
    // row and then every option; otherwise, without the none row, the options whose title
    // contains every word (case- and diacritic-insensitively), in option order.
    std::vector<SourceMatch> matches(const QString &query) const;
    // The first option with this id; none for none or an id not offered.
    std::optional<std::size_t> indexOf(std::optional<SourceID> id) const;

private:
    std::vector<SourceOption> m_options;
    std::vector<QString> m_folded;
};

// The query split at Unicode white space, empty pieces dropped.
std::vector<QString> queryWords(const QString &query);

} // namespace kestio
