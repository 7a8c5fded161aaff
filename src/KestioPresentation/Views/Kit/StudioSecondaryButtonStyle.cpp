#include <KestioViews/StudioSecondaryButtonStyle.h>
#include <KestioViews/StudioStyle.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QVariant>

namespace kestio {

namespace {

constexpr const char *kProminentProperty = "kestioProminent";

} // namespace

namespace StudioSecondaryButtonStyle {

void apply(QAbstractButton *button)
{
    button->setProperty(kProminentProperty, false);
    button->update();
}

bool isProminent(const QAbstractButton *button)
{
    return button->property(kProminentProperty).toBool();
}

} // namespace StudioSecondaryButtonStyle

namespace detail {

void makePrimaryAction(QAbstractButton *button)
{
    button->setProperty(kProminentProperty, true);
    StudioStyle::setControlSize(button, StudioStyle::ControlSize::Large);
    QFont semibold = button->font();
    semibold.setWeight(QFont::DemiBold);
    button->setFont(semibold);
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        // Return presses it like Space, also outside dialogs.
        push->setAutoDefault(true);
    }
    button->update();
}

} // namespace detail

} // namespace kestio
