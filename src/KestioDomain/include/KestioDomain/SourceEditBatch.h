#pragma once

#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/Failure.h>
#include <KestioDomain/Json.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestio {

// The edit list an agent sends with `project edit`: cuts, zooms and subtitles in source
// seconds, read as a whole from JSON and applied all or nothing to stored edit decisions.
// A plain value with no shared state; read and applied on whichever thread runs the project
// command. It owns its operations; it is never written back as JSON.
class SourceEditBatch final
{
public:
    // The failure of applying a batch; the reason is the text the agent sees.
    class Invalid : public Failure
    {
    public:
        explicit Invalid(std::string reason)
            : Failure(std::move(reason))
        {}
        const std::string &reason() const { return description(); }

        friend bool operator==(const Invalid &a, const Invalid &b)
        {
            return a.reason() == b.reason();
        }
    };

    enum class Kind {
        Cut,
        Zoom,
        Subtitle,
    };
    enum class Position {
        Cursor,
        Fixed,
    };

    struct Zoom
    {
        Position position = Position::Cursor;
        std::optional<double> x;
        std::optional<double> y;
        std::optional<double> scale;

        friend bool operator==(const Zoom &, const Zoom &) = default;
    };
    struct Subtitle
    {
        std::string text;

        friend bool operator==(const Subtitle &, const Subtitle &) = default;
    };
    struct Cut
    {
        friend bool operator==(const Cut &, const Cut &) = default;
    };
    using Action = std::variant<Zoom, Subtitle, Cut>;

    struct Operation
    {
        double from = 0;
        double to = 0;
        Action action = Cut{};

        friend bool operator==(const Operation &, const Operation &) = default;
    };

    // Throws JsonError for anything that is not a batch; an operation key that its type does
    // not allow fails with "剪辑操作包含无效字段：" and the key as the text.
    static SourceEditBatch fromJson(const Json &json);
    // Parses the text strictly first (JsonError on syntax).
    static SourceEditBatch fromJsonText(std::string_view text);

    const std::vector<Operation> &operations() const { return m_operations; }

    // New decisions with every operation applied, or Invalid naming the first operation that
    // fails; the given decisions are never changed.
    EditDecisions applying(const EditDecisions &decisions, double duration) const;

private:
    explicit SourceEditBatch(std::vector<Operation> operations)
        : m_operations(std::move(operations))
    {}

    std::vector<Operation> m_operations;
};

} // namespace kestio
