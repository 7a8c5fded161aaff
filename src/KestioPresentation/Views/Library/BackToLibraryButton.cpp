#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/BackToLibraryButton.h>
#include <KestioViews/StudioIcon.h>

#include <QEvent>

namespace kestio {

BackToLibraryButton::BackToLibraryButton(std::function<void()> action, QWidget *parent)
    : QPushButton(parent)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("studio.backToLibrary"));
    setIcon(StudioIcon::named(QStringLiteral("chevron.backward")));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
    retranslate();
}

void BackToLibraryButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void BackToLibraryButton::retranslate()
{
    const QString label = AppLanguage::current().text(QT_TRANSLATE_NOOP("Kestio", "返回资料库"));
    setAccessibleName(label);
    setToolTip(label);
}

} // namespace kestio
