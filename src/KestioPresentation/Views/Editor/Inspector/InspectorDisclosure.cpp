#include "Editor/Inspector/InspectorDisclosure.h"

#include "Editor/Workbench/WorkbenchPieces.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kestio {

namespace {

constexpr int kMark = 12;
constexpr int kSpacing = 4;
constexpr int kVerticalPadding = 3;
constexpr int kContentLeading = 16;
constexpr int kContentTop = 4;
constexpr int kRulePadding = 6;

QString lookUp(const char *key)
{
    return AppLanguage::current().text(key);
}

class DisclosureHeaderAccessible final : public QAccessibleWidget
{
public:
    explicit DisclosureHeaderAccessible(DisclosureHeader *header)
        : QAccessibleWidget(header, QAccessible::Button)
        , m_header(header)
    {}

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return m_header->text();
        case QAccessible::Value:
            return m_header->accessibleValue();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &name) override
    {
        if (name == pressAction() && m_header->isEnabled()) {
            m_header->click();
        }
    }

private:
    DisclosureHeader *m_header;
};

QAccessibleInterface *disclosureFactory(const QString &, QObject *object)
{
    if (auto *header = qobject_cast<DisclosureHeader *>(object)) {
        return new DisclosureHeaderAccessible(header);
    }
    return nullptr;
}

} // namespace

DisclosureHeader::DisclosureHeader(const char *titleKey, const QString &identifier, QWidget *parent)
    : QAbstractButton(parent)
    , m_titleKey(titleKey)
{
    static const bool installed = [] {
        QAccessible::installFactory(disclosureFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(identifier);
    setFocusPolicy(Qt::NoFocus);
    setFont(StudioStyle::groupTitle());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
}

void DisclosureHeader::setOpen(bool open)
{
    if (open == m_open) {
        return;
    }
    m_open = open;
    update();
    QAccessibleValueChangeEvent changed(this, accessibleValue());
    QAccessible::updateAccessibility(&changed);
}

QString DisclosureHeader::accessibleValue() const
{
    return lookUp(m_open ? QT_TRANSLATE_NOOP("Kestio", "已展开")
                         : QT_TRANSLATE_NOOP("Kestio", "已收起"));
}

QSize DisclosureHeader::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {kMark + kSpacing + metrics.horizontalAdvance(QAbstractButton::text()),
            std::max(kMark, metrics.height()) + 2 * kVerticalPadding};
}

QSize DisclosureHeader::minimumSizeHint() const
{
    // A long title is elided rather than widening the column.
    return {kMark + kSpacing, sizeHint().height()};
}

void DisclosureHeader::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect mark(0, (height() - kMark) / 2, kMark, kMark);
    const QColor markColour =
        isEnabled() ? StudioStyle::secondaryLabel() : StudioStyle::tertiaryLabel();
    // Drawn a little smaller than its frame, as the caption-sized glyph is.
    const QRect glyph = mark.adjusted(1, 1, -1, -1);
    StudioIcon::named(m_open ? QStringLiteral("arrowtriangle.down.fill")
                             : QStringLiteral("arrowtriangle.right.fill"),
                      markColour)
        .paint(&painter, glyph);
    const QRect title(kMark + kSpacing, 0, width() - kMark - kSpacing, height());
    painter.setFont(font());
    painter.setPen(isEnabled() ? StudioStyle::primaryLabel() : StudioStyle::tertiaryLabel());
    painter.drawText(
        title,
        Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(QAbstractButton::text(), Qt::ElideRight, title.width()));
}

void DisclosureHeader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QAbstractButton::changeEvent(event);
}

void DisclosureHeader::retranslate()
{
    setText(lookUp(m_titleKey));
    updateGeometry();
    update();
}

InspectorDisclosure::InspectorDisclosure(const char *titleKey,
                                         const QString &identifier,
                                         QWidget *content,
                                         bool open,
                                         QWidget *parent)
    : QWidget(parent)
    , m_header(new DisclosureHeader(titleKey, identifier, this))
    , m_body(new QWidget(this))
    , m_content(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(kContentLeading, kContentTop, 0, 0);
    bodyLayout->setSpacing(0);
    content->setParent(m_body);
    bodyLayout->addWidget(content);
    column->addWidget(m_body);
    m_header->setOpen(open);
    m_body->setVisible(open);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
}

void InspectorDisclosure::setOpen(bool open)
{
    if (open == isOpen()) {
        return;
    }
    m_header->setOpen(open);
    m_body->setVisible(open);
    Q_EMIT toggled(open);
}

QWidget *makeSectionRule(QWidget *parent)
{
    auto *rule = new QWidget(parent);
    auto *layout = new QVBoxLayout(rule);
    layout->setContentsMargins(0, kRulePadding, 0, kRulePadding);
    layout->setSpacing(0);
    layout->addWidget(makeDivider(Qt::Horizontal, rule));
    return rule;
}

} // namespace kestio
