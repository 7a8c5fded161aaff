#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>
#include <KestioViews/StudioWorkspaceTitle.h>

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kestio {

StudioWorkspaceTitle::StudioWorkspaceTitle(const char *titleKey,
                                           std::optional<QString> detail,
                                           QWidget *parent)
    : QWidget(parent)
    , m_titleKey(titleKey)
    , m_detail(std::move(detail))
    , m_title(new QLabel(this))
    , m_detailLabel(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_title, 0, Qt::AlignLeading);
    layout->addWidget(m_detailLabel);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_detailLabel->setTextFormat(Qt::PlainText);
    m_detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_detailLabel->setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    restyle();
    retranslate();
    setDetail(m_detail);
}

void StudioWorkspaceTitle::setTitleKey(const char *titleKey)
{
    m_titleKey = titleKey;
    retranslate();
}

void StudioWorkspaceTitle::setDetail(std::optional<QString> detail)
{
    m_detail = std::move(detail);
    m_detailLabel->setVisible(m_detail.has_value());
    m_detailLabel->setToolTip(m_detail ? StudioText::plainToolTip(*m_detail) : QString());
    elideDetail();
    updateGeometry();
}

QSize StudioWorkspaceTitle::sizeHint() const
{
    QSize size = minimumSizeHint();
    if (m_detail) {
        const QFontMetrics metrics(m_detailLabel->font());
        size.setWidth(std::max(size.width(), metrics.horizontalAdvance(*m_detail) + 1));
    }
    return size;
}

QSize StudioWorkspaceTitle::minimumSizeHint() const
{
    const QSize title = m_title->sizeHint();
    int height = title.height();
    if (m_detail) {
        height += 2 + m_detailLabel->sizeHint().height();
    }
    return {title.width(), height};
}

void StudioWorkspaceTitle::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        restyle();
    }
}

void StudioWorkspaceTitle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideDetail();
}

void StudioWorkspaceTitle::retranslate()
{
    m_title->setText(AppLanguage::current().text(m_titleKey));
    m_title->setMinimumWidth(m_title->sizeHint().width());
    updateGeometry();
}

void StudioWorkspaceTitle::elideDetail()
{
    if (!m_detail) {
        m_detailLabel->clear();
        return;
    }
    const QFontMetrics metrics(m_detailLabel->font());
    m_detailLabel->setText(metrics.elidedText(*m_detail, Qt::ElideMiddle, width()));
}

void StudioWorkspaceTitle::restyle()
{
    m_title->setFont(StudioStyle::sectionTitle());
    m_detailLabel->setFont(StudioStyle::font(StudioStyle::TextStyle::Caption));
    StudioText::setColour(m_detailLabel, StudioStyle::secondaryLabel());
}

} // namespace kestio
