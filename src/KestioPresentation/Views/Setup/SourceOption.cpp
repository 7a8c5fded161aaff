#include <KestioPresentation/SearchFolding.h>
#include <KestioViews/SourceOption.h>

namespace kestio {

std::vector<QString> queryWords(const QString &query)
{
    std::vector<QString> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        const bool space = i == query.size() || query.at(i).isSpace();
        if (space && start >= 0) {
            words.push_back(query.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

SourceOptionList::SourceOptionList(std::vector<SourceOption> options)
    : m_options(std::move(options))
{
    m_folded.reserve(m_options.size());
    for (const SourceOption &option : m_options) {
        m_folded.push_back(searchFolded(option.title));
    }
}

std::vector<SourceMatch> SourceOptionList::matches(const QString &query) const
{
    std::vector<SourceMatch> found;
    std::vector<QString> words = queryWords(query);
    if (words.empty()) {
        found.reserve(m_options.size() + 1);
        found.emplace_back(std::nullopt);
        for (std::size_t i = 0; i < m_options.size(); ++i) {
            found.emplace_back(i);
        }
        return found;
    }
    for (QString &word : words) {
        word = searchFolded(word);
    }
    for (std::size_t i = 0; i < m_folded.size(); ++i) {
        const QString &title = m_folded[i];
        bool all = true;
        for (const QString &word : words) {
            if (!title.contains(word)) {
                all = false;
                break;
            }
        }
        if (all) {
            found.emplace_back(i);
        }
    }
    return found;
}

std::optional<std::size_t> SourceOptionList::indexOf(std::optional<SourceID> id) const
{
    if (!id) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        if (m_options[i].id == *id) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace kestio
