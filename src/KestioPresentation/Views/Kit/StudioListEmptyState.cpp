#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioListEmptyState.h>
#include <KestioViews/StudioSecondaryButtonStyle.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestio {

namespace {

constexpr int kSymbolSize = 32;

} // namespace

StudioListEmptyState::StudioListEmptyState(Content content,
                                           std::function<void()> action,
                                           QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
    , m_title(new QLabel(this))
    , m_detail(new QLabel(this))
    , m_button(new QPushButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignCenter);
    // The symbol is painted by the placeholder itself into this space, so it is no element
    // of its own for accessibility.
    m_symbolSpace = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_symbolGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(m_symbolSpace);
    layout->addItem(m_symbolGap);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    for (QLabel *label : {m_title, m_detail}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    studioPrimaryAction(m_button);
    m_button->setFocusPolicy(Qt::StrongFocus);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_action) {
            m_action();
        }
    });
    restyle();
    setContent(std::move(content));
}

void StudioListEmptyState::setContent(Content content)
{
    m_content = std::move(content);
    const bool symbol = m_content.systemImage.has_value();
    m_symbolSpace->changeSize(symbol ? kSymbolSize : 0,
                              symbol ? kSymbolSize : 0,
                              QSizePolicy::Minimum,
                              QSizePolicy::Fixed);
    // Spacers take no layout spacing of their own.
    m_symbolGap->changeSize(0, symbol ? 10 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout()->invalidate();
    update();
    m_detail->setVisible(m_content.detail != nullptr);
    m_button->setObjectName(m_content.actionIdentifier);
    retranslate();
}

QRect StudioListEmptyState::symbolRect() const
{
    if (!m_content.systemImage) {
        return {};
    }
    const QRect space = m_symbolSpace->geometry();
    return {space.left() + (space.width() - kSymbolSize) / 2,
            space.top(),
            kSymbolSize,
            kSymbolSize};
}

void StudioListEmptyState::paintEvent(QPaintEvent *)
{
    if (!m_content.systemImage) {
        return;
    }
    QPainter painter(this);
    StudioIcon::named(*m_content.systemImage, &StudioStyle::secondaryLabel)
        .paint(&painter, symbolRect());
}

void StudioListEmptyState::setAction(std::function<void()> action)
{
    m_action = std::move(action);
}

void StudioListEmptyState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

void StudioListEmptyState::retranslate()
{
    const AppLanguage language = AppLanguage::current();
    m_title->setText(language.text(m_content.title));
    m_detail->setText(m_content.detail ? language.text(m_content.detail) : QString());
    m_button->setText(language.text(m_content.actionTitle));
    setAccessibleName(m_title->text());
}

void StudioListEmptyState::restyle()
{
    m_title->setFont(StudioStyle::sectionTitle());
    m_detail->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    StudioText::setColour(m_detail, StudioStyle::secondaryLabel());
}

} // namespace kestio
