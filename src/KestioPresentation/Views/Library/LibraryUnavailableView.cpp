#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/LibraryUnavailableView.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestio {

namespace {

constexpr int kSymbolSize = 32;

} // namespace

LibraryUnavailableView::LibraryUnavailableView(QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(this))
    , m_detail(new QLabel(this))
    , m_retry(new QPushButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_detail);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_symbol->setAccessibleName(QString());
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter);
    m_detail->setAlignment(Qt::AlignHCenter);
    m_detail->setWordWrap(true);
    m_retry->setObjectName(QStringLiteral("library.retry"));
    StudioText::setPlainText(m_detail, QString());
    retranslate();
    restyle();
}

void LibraryUnavailableView::setDetail(const QString &detail)
{
    StudioText::setPlainText(m_detail, detail);
    m_detail->setVisible(!detail.isEmpty());
}

void LibraryUnavailableView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

void LibraryUnavailableView::retranslate()
{
    const AppLanguage language = AppLanguage::current();
    m_title->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "无法读取历史录屏")));
    m_retry->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "重试")));
}

void LibraryUnavailableView::restyle()
{
    m_symbol->setPixmap(StudioIcon::pixmap(QStringLiteral("exclamationmark.triangle"),
                                           QSize(kSymbolSize, kSymbolSize),
                                           devicePixelRatioF(),
                                           StudioStyle::secondaryLabel()));
    m_title->setFont(StudioStyle::font(StudioStyle::TextStyle::Title2, QFont::Bold));
    m_detail->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    QPalette palette = m_detail->palette();
    palette.setColor(QPalette::WindowText, StudioStyle::secondaryLabel());
    m_detail->setPalette(palette);
}

} // namespace kestio
