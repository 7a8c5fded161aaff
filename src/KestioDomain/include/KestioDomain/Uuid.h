#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestio {

// A 128-bit identifier. Text is read in either case, canonical 8-4-4-4-12 form only,
// and always written upper case (it also names recording folders).
class Uuid final
{
public:
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16> &bytes)
        : m_bytes(bytes)
    {}

    static std::optional<Uuid> parse(std::string_view text);
    // A random (version 4) identifier.
    static Uuid random();

    std::string text() const;
    const std::array<std::uint8_t, 16> &bytes() const { return m_bytes; }

    friend bool operator==(const Uuid &, const Uuid &) = default;
    friend auto operator<=>(const Uuid &, const Uuid &) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace kestio

template<>
struct std::hash<kestio::Uuid>
{
    std::size_t operator()(const kestio::Uuid &id) const noexcept
    {
        std::size_t h = 1469598103934665603ULL;
        for (std::uint8_t b : id.bytes()) {
            h = (h ^ b) * 1099511628211ULL;
        }
        return h;
    }
};
