#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioSegmentedControl.h>
#include <KestioViews/StudioStyle.h>

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace kestio {

namespace {

constexpr qreal kRadius = 6;
constexpr int kInset = 2;

// One option: its text centred, on a raised panel-coloured capsule while chosen.
class SegmentButton final : public QToolButton
{
public:
    explicit SegmentButton(QWidget *parent)
        : QToolButton(parent)
    {
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20,
                StudioStyle::controlHeight(StudioStyle::ControlSize::Small) - 2 * kInset};
    }
    QSize minimumSizeHint() const override
    {
        return {QFontMetrics(font()).horizontalAdvance(text()) + 8, sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            painter.setPen(QPen(StudioStyle::primary(0.12), 1));
            painter.setBrush(StudioStyle::isDark() ? StudioStyle::primary(0.22)
                                                   : StudioStyle::panel());
            painter.drawRoundedRect(area, kRadius - kInset, kRadius - kInset);
        } else if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(StudioStyle::primary(0.08));
            painter.drawRoundedRect(area, kRadius - kInset, kRadius - kInset);
        }
        painter.setPen(isEnabled() ? StudioStyle::primaryLabel() : StudioStyle::tertiaryLabel());
        painter.setFont(font());
        const QFontMetrics metrics(font());
        painter.drawText(rect(),
                         Qt::AlignCenter,
                         metrics.elidedText(text(), Qt::ElideRight, width() - 4));
    }
};

// The groove behind the options, with hairlines between unchosen neighbours.
class SegmentGroove final : public QWidget
{
public:
    explicit SegmentGroove(StudioSegmentedControl *control)
        : QWidget(control)
        , m_control(control)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::primary(StudioStyle::isDark() ? 0.1 : 0.07));
        painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.setPen(QPen(StudioStyle::primary(0.14), 1));
        const int current = m_control->current();
        for (int index = 1; index < m_control->count(); ++index) {
            if (index == current || index - 1 == current) {
                continue;
            }
            const QRect left = m_control->button(index - 1)->geometry();
            const QRect right = m_control->button(index)->geometry();
            const qreal x = (left.right() + 1 + right.left()) / 2.0;
            painter.drawLine(QPointF(x, height() * 0.25), QPointF(x, height() * 0.75));
        }
    }

private:
    StudioSegmentedControl *m_control;
};

} // namespace

StudioSegmentedControl::StudioSegmentedControl(std::vector<const char *> optionKeys,
                                               const QString &identifier,
                                               const char *accessibleNameKey,
                                               QWidget *parent)
    : QWidget(parent)
    , m_keys(std::move(optionKeys))
    , m_accessibleNameKey(accessibleNameKey)
    , m_group(new QButtonGroup(this))
{
    setObjectName(identifier);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_groove = new SegmentGroove(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(1);
    // Not exclusive: a control may show no option, and the click handler keeps one checked.
    m_group->setExclusive(false);
    for (int index = 0; index < count(); ++index) {
        auto *button = new SegmentButton(this);
        m_group->addButton(button, index);
        m_buttons.push_back(button);
        row->addWidget(button);
    }
    m_groove->lower();
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        const int before = m_current;
        // The click toggled the button; the control itself decides what is checked.
        showCurrent(index);
        if (index != before) {
            Q_EMIT chosen(index);
        }
    });
    retranslate();
    showCurrent(-1);
}

int StudioSegmentedControl::current() const
{
    return m_current;
}

void StudioSegmentedControl::setCurrent(int index)
{
    showCurrent(index);
}

void StudioSegmentedControl::setOptionEnabled(int index, bool enabled)
{
    if (QToolButton *option = button(index)) {
        option->setEnabled(enabled);
    }
}

bool StudioSegmentedControl::isOptionEnabled(int index) const
{
    const QToolButton *option = button(index);
    return option && option->isEnabled();
}

QToolButton *StudioSegmentedControl::button(int index) const
{
    return index >= 0 && index < count() ? m_buttons[std::size_t(index)] : nullptr;
}

void StudioSegmentedControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

void StudioSegmentedControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_groove->setGeometry(rect());
}

void StudioSegmentedControl::retranslate()
{
    const AppLanguage &language = AppLanguage::current();
    if (m_accessibleNameKey) {
        setAccessibleName(language.text(m_accessibleNameKey));
    }
    for (int index = 0; index < count(); ++index) {
        const QString option = language.text(m_keys[std::size_t(index)]);
        m_buttons[std::size_t(index)]->setText(option);
        m_buttons[std::size_t(index)]->setAccessibleName(option);
    }
    updateGeometry();
}

void StudioSegmentedControl::showCurrent(int index)
{
    m_current = index >= 0 && index < count() ? index : -1;
    for (int option = 0; option < count(); ++option) {
        QToolButton *each = m_buttons[std::size_t(option)];
        const QSignalBlocker blocker(each);
        each->setChecked(option == m_current);
    }
    m_groove->update();
}

} // namespace kestio
