#include <KestioPresentation/SystemAppearance.h>

namespace kestio {

SystemAppearance &SystemAppearance::shared()
{
    static SystemAppearance appearance;
    return appearance;
}

void SystemAppearance::setPrefersDark(bool prefersDark)
{
    if (prefersDark == m_prefersDark) {
        return;
    }
    m_prefersDark = prefersDark;
    Q_EMIT prefersDarkChanged();
}

void SystemAppearance::setReducedMotion(bool reducedMotion)
{
    if (reducedMotion == m_reducedMotion) {
        return;
    }
    m_reducedMotion = reducedMotion;
    Q_EMIT reducedMotionChanged();
}

} // namespace kestio
