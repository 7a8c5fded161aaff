#pragma once

#include <KestioDomain/DemoTake.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace kestio::test {

// Header-only: a take with the evidence a test needs, in source seconds and unit-canvas
// points. The movie file itself is the test's business (see TestMovie.h); the builder only
// says where it is (none: the library that stores the take picks its place).
//
//   const DemoTake take = TakeBuilder(6).click(1).typing(2).keyCue(2.5, "⌘S").viewport(0).take();
class TakeBuilder
{
public:
    explicit TakeBuilder(double duration, std::filesystem::path url = {})
    {
        m_take.url = std::move(url);
        m_take.duration = duration;
    }

    TakeBuilder &move(double time, Point point = {0.5, 0.5})
    {
        return sample(time, point, InteractionKind::Move);
    }
    TakeBuilder &click(double time, Point point = {0.5, 0.5})
    {
        return sample(time, point, InteractionKind::Click);
    }
    TakeBuilder &typing(double time, Point point = {0.5, 0.5})
    {
        return sample(time, point, InteractionKind::Typing, DemoCursorShape::IBeam);
    }
    TakeBuilder &selection(double time, Point point = {0.5, 0.5})
    {
        return sample(time, point, InteractionKind::Selection, DemoCursorShape::IBeam);
    }
    TakeBuilder &sample(double time,
                        Point point,
                        InteractionKind kind,
                        DemoCursorShape cursor = DemoCursorShape::Arrow)
    {
        m_take.interactions.emplace_back(time, point, kind, cursor);
        return *this;
    }
    TakeBuilder &keyCue(double time, std::string label)
    {
        m_take.cues.push_back(KeyCue{time, std::move(label)});
        return *this;
    }
    // A browser page over the lower nine tenths of the frame, the chrome above it.
    TakeBuilder &viewport(double time,
                          Rect page = Rect{0, 0.1, 1, 0.9},
                          std::optional<Rect> chrome = Rect{0, 0, 1, 0.1})
    {
        std::vector<Rect> chromeRects;
        if (chrome) {
            chromeRects.push_back(*chrome);
        }
        m_take.browserViewports.emplace_back(time, page, std::move(chromeRects));
        return *this;
    }
    TakeBuilder &interrupted(bool value = true)
    {
        m_take.wasInterrupted = value;
        return *this;
    }

    const DemoTake &take() const { return m_take; }
    operator const DemoTake &() const { return m_take; }

    // A take with clicks, typing, a selection, key cues and a browser page.
    static DemoTake rich(double duration = 6)
    {
        return TakeBuilder(duration)
            .move(0.2)
            .click(1)
            .typing(2)
            .selection(2.6)
            .keyCue(2, "A")
            .keyCue(3, "Ctrl+S")
            .viewport(0)
            .take();
    }
    // A take with nothing recorded beside its picture.
    static DemoTake bare(double duration = 6) { return TakeBuilder(duration).take(); }

private:
    DemoTake m_take;
};

} // namespace kestio::test
