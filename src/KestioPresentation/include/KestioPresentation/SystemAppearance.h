#pragma once

#include <QObject>

namespace kestio {

// What the desktop asks of the studio's look: whether it prefers dark, and whether it asks
// for reduced motion. Both start false (no desktop, no preference); the composition root
// feeds them from the desktop portal, tests set them directly. One shared instance, made on
// first use (never before main()). Main thread.
class SystemAppearance final : public QObject
{
    Q_OBJECT

public:
    static SystemAppearance &shared();

    bool prefersDark() const { return m_prefersDark; }
    bool reducedMotion() const { return m_reducedMotion; }

    // Each emits its signal only when the value changes.
    void setPrefersDark(bool prefersDark);
    void setReducedMotion(bool reducedMotion);

Q_SIGNALS:
    void prefersDarkChanged();
    void reducedMotionChanged();

private:
    SystemAppearance() = default;

    bool m_prefersDark = false;
    bool m_reducedMotion = false;
};

} // namespace kestio
