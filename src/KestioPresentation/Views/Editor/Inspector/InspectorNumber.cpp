#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/InspectorNumber.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace kestio {

namespace {

constexpr int kFieldWidth = 49;
constexpr int kStepperWidth = 13;
constexpr int kStepperHalfHeight = 11;

// One half of the stepper: a chevron in a box with the outer corners rounded, so the two
// halves read as one small control. Never takes focus; holding it repeats.
class StepperButton final : public QAbstractButton
{
public:
    StepperButton(bool up, QWidget *parent)
        : QAbstractButton(parent)
        , m_up(up)
    {
        setFocusPolicy(Qt::NoFocus);
        setAutoRepeat(true);
        setFixedSize(kStepperWidth, kStepperHalfHeight);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, m_up ? 0.5 : 0, -0.5, m_up ? 0 : -0.5);
        constexpr qreal radius = 4;
        QPainterPath outline;
        if (m_up) {
            outline.moveTo(box.bottomLeft());
            outline.lineTo(box.left(), box.top() + radius);
            outline.quadTo(box.topLeft(), {box.left() + radius, box.top()});
            outline.lineTo(box.right() - radius, box.top());
            outline.quadTo(box.topRight(), {box.right(), box.top() + radius});
            outline.lineTo(box.bottomRight());
        } else {
            outline.moveTo(box.topLeft());
            outline.lineTo(box.left(), box.bottom() - radius);
            outline.quadTo(box.bottomLeft(), {box.left() + radius, box.bottom()});
            outline.lineTo(box.right() - radius, box.bottom());
            outline.quadTo(box.bottomRight(), {box.right(), box.bottom() - radius});
            outline.lineTo(box.topRight());
        }
        outline.closeSubpath();
        painter.fillPath(outline, isDown() ? StudioStyle::primary(0.16) : StudioStyle::panel());
        painter.setPen(QPen(StudioStyle::primary(0.22), 1));
        painter.drawPath(outline);

        const QColor mark = isEnabled() ? StudioStyle::primary(0.75) : StudioStyle::primary(0.25);
        painter.setPen(QPen(mark, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF centre = box.center();
        const qreal dy = m_up ? 1.2 : -1.2;
        painter.drawPolyline(QPolygonF({{centre.x() - 2.5, centre.y() + dy},
                                        {centre.x(), centre.y() - dy},
                                        {centre.x() + 2.5, centre.y() + dy}}));
    }

private:
    bool m_up;
};

} // namespace

InspectorNumber::InspectorNumber(const char *titleKey,
                                 double value,
                                 Range range,
                                 QString unit,
                                 const QString &identifier,
                                 double step,
                                 std::optional<Input> input,
                                 std::function<void(double)> commit,
                                 QWidget *parent)
    : QWidget(parent)
    , m_titleKey(titleKey)
    , m_value(value)
    , m_range(range)
    , m_step(step)
    , m_input(std::move(input))
    , m_commit(std::move(commit))
    , m_title(new QLabel(this))
    , m_field(new QLineEdit(this))
    , m_unit(new QLabel(std::move(unit), this))
    , m_stepper(new QWidget(this))
    , m_up(new StepperButton(true, m_stepper))
    , m_down(new StepperButton(false, m_stepper))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    m_title->setTextFormat(Qt::PlainText);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(3 - row->spacing(), 0, QSizePolicy::Expanding));

    m_field->setObjectName(identifier + QStringLiteral(".input"));
    m_field->setFixedWidth(kFieldWidth);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Noto Sans CJK's digits share one width, so the interface font gives tabular digits.
    m_field->setFont(StudioStyle::font(StudioStyle::TextStyle::Body));
    StudioStyle::setControlSize(m_field, StudioStyle::ControlSize::Small);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 0, Qt::AlignVCenter);

    m_unit->setTextFormat(Qt::PlainText);
    m_unit->setVisible(!m_unit->text().isEmpty());
    row->addWidget(m_unit, 0, Qt::AlignVCenter);

    m_stepper->setObjectName(identifier);
    auto *stack = new QVBoxLayout(m_stepper);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_up);
    stack->addWidget(m_down);
    row->addWidget(m_stepper, 0, Qt::AlignVCenter);

    connect(m_field, &QLineEdit::textEdited, this, &InspectorNumber::edited);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QPointer<InspectorNumber> alive(this);
        commitDraft();
        if (alive) {
            m_field->clearFocus();
        }
    });
    connect(m_up, &QAbstractButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { stepBy(-1); });

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    restyle();
    retranslate();
    showText();
}

void InspectorNumber::setValue(double value)
{
    m_value = value;
    showText();
}

void InspectorNumber::refreshText()
{
    showText();
}

QString InspectorNumber::format(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString shown = locale.toString(value, 'f', 2);
    const QString point = locale.decimalPoint();
    const QString zero = locale.zeroDigit();
    const qsizetype at = shown.lastIndexOf(point);
    if (at >= 0 && std::isfinite(value)) {
        while (shown.endsWith(zero)) {
            shown.chop(zero.size());
        }
        if (shown.endsWith(point)) {
            shown.chop(point.size());
        }
    }
    // What rounds to zero reads as zero, never as "-0".
    if (shown == locale.negativeSign() + zero) {
        return zero;
    }
    return shown;
}

std::optional<double> InspectorNumber::parse(const QString &text)
{
    const QLocale locale;
    QString plain = text.trimmed();
    const QString group = locale.groupSeparator();
    if (!group.isEmpty() && group != locale.decimalPoint()) {
        plain.remove(group);
    }
    bool ok = false;
    const double value = locale.toDouble(plain, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

void InspectorNumber::commitDraft()
{
    if (!m_draft) {
        return;
    }
    const QString typed = *m_draft;
    m_draft.reset();
    const QPointer<InspectorNumber> alive(this);
    if (m_input) {
        if (m_input->finish) {
            m_input->finish();
        }
    } else if (const std::optional<double> number = parse(typed)) {
        const double clamped = std::clamp(*number, m_range.lower, m_range.upper);
        if (clamped != m_value && m_commit) {
            m_commit(clamped);
        }
    }
    if (alive) {
        showText();
    }
}

void InspectorNumber::commitOn(StudioModel &model)
{
    connect(&model,
            &StudioModel::editorDraftsDue,
            this,
            &InspectorNumber::commitDraft,
            Qt::UniqueConnection);
}

bool InspectorNumber::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusOut) {
            // A context menu over the field leaves the typing unfinished.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
                commitDraft();
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                // Finishes what was typed first, so the step starts from it.
                const QPointer<InspectorNumber> alive(this);
                commitDraft();
                if (alive) {
                    stepBy(key->key() == Qt::Key_Up ? 1 : -1);
                }
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InspectorNumber::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    commitDraft();
}

void InspectorNumber::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        retranslate();
        showText();
    } else if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

void InspectorNumber::edited(const QString &text)
{
    if (m_draft == text) {
        return;
    }
    m_draft = text;
    if (m_input && m_input->setText) {
        m_input->setText(text);
    }
}

void InspectorNumber::stepBy(int steps)
{
    const double stepped = std::clamp(m_value + steps * m_step, m_range.lower, m_range.upper);
    if (stepped != m_value && m_commit) {
        m_commit(stepped);
    }
}

void InspectorNumber::showText()
{
    QString shown;
    if (m_input && m_input->text) {
        shown = m_input->text();
    } else if (m_draft) {
        shown = *m_draft;
    } else {
        shown = format(m_value);
    }
    if (m_field->text() != shown) {
        const QSignalBlocker blocker(m_field);
        m_field->setText(shown);
    }
    m_up->setEnabled(m_value < m_range.upper);
    m_down->setEnabled(m_value > m_range.lower);
}

void InspectorNumber::retranslate()
{
    const QString title = interfaceText(m_titleKey);
    m_title->setText(title);
    m_field->setAccessibleName(title);
    m_stepper->setAccessibleName(title);
    m_up->setAccessibleName(interfaceText("增加"));
    m_down->setAccessibleName(interfaceText("减少"));
}

void InspectorNumber::restyle()
{
    StudioText::setColour(m_unit, StudioStyle::secondaryLabel());
}

} // namespace kestio
