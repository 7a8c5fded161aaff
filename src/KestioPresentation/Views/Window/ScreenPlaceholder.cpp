#include "Window/ScreenPlaceholder.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioStyle.h>

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kestio {

namespace {

class ScreenPlaceholder final : public QWidget
{
public:
    ScreenPlaceholder(const char *titleKey, QWidget *parent)
        : QWidget(parent)
        , m_titleKey(titleKey)
        , m_title(new QLabel(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_title, 0, Qt::AlignCenter);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFont(StudioStyle::sectionTitle());
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            retranslate();
        }
        QWidget::changeEvent(event);
    }

private:
    void retranslate() { m_title->setText(AppLanguage::current().text(m_titleKey)); }

    const char *m_titleKey;
    QLabel *m_title;
};

} // namespace

QWidget *makeScreenPlaceholder(const char *titleKey, QWidget *parent)
{
    return new ScreenPlaceholder(titleKey, parent);
}

} // namespace kestio
