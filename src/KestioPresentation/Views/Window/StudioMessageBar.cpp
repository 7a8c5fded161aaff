#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioMessageBar.h>
#include <KestioViews/StudioStyle.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestio {

namespace {

constexpr int kIconSize = 14;

// The "info.circle" symbol in the secondary colour, drawn at paint time so that the
// theme and the screen's scale reach it.
class NoticeSymbol final : public QWidget
{
public:
    explicit NoticeSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kIconSize, kIconSize + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        StudioIcon::named(QStringLiteral("info.circle"), &StudioStyle::secondaryLabel)
            .paint(&painter, QRect(0, 2, kIconSize, kIconSize));
    }
};

} // namespace

StudioMessageBar::StudioMessageBar(StudioModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_icon(new NoticeSymbol(this))
    , m_text(new QLabel(this))
    , m_dismiss(new QToolButton(this))
{
    setObjectName(QStringLiteral("studio.messageBar"));
    auto *row = new QHBoxLayout(this);
    // One more pixel on top for the divider painted there.
    row->setContentsMargins(16, 10, 16, 9);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);

    // A notice comes from outside (a failure's text): never rich text, never a format.
    m_text->setObjectName(QStringLiteral("studio.notice"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setWordWrap(true);
    m_text->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));

    m_dismiss->setObjectName(QStringLiteral("studio.dismissNotice"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setIconSize(QSize(kIconSize, kIconSize));
    m_dismiss->setIcon(StudioIcon::named(QStringLiteral("xmark"), &StudioStyle::secondaryLabel));
    m_dismiss->setFocusPolicy(Qt::StrongFocus);
    connect(m_dismiss, &QToolButton::clicked, this, [this] { m_model.setNotice(std::nullopt); });

    connect(&m_model, &StudioModel::noticeChanged, this, &StudioMessageBar::noticeDidChange);
    retranslate();
    noticeDidChange();
}

void StudioMessageBar::setDismissFocusable(bool focusable)
{
    m_dismiss->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
}

void StudioMessageBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void StudioMessageBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // Colours are asked at paint time so a theme change needs no rebuild.
    QPainter painter(this);
    painter.fillRect(rect(), StudioStyle::panel());
    painter.fillRect(QRect(0, 0, width(), 1), StudioStyle::hairline());
}

void StudioMessageBar::noticeDidChange()
{
    const std::optional<QString> &notice = m_model.notice();
    setVisible(notice.has_value());
    retranslate();
}

void StudioMessageBar::retranslate()
{
    const AppLanguage language = AppLanguage::current();
    m_dismiss->setAccessibleName(language.text(QT_TRANSLATE_NOOP("Kestio", "关闭提示")));
    m_dismiss->setToolTip(m_dismiss->accessibleName());
    const std::optional<QString> &notice = m_model.notice();
    if (!notice) {
        m_text->clear();
        return;
    }
    // The notice is a key: its text in the interface language, else itself.
    const QByteArray key = notice->toUtf8();
    m_text->setText(language.text(key.constData()));
    m_text->setAccessibleName(m_text->text());
}

} // namespace kestio
