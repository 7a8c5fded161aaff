#include "TimelineElement.h"

#include <QWidget>

namespace kestio {

namespace {

class TimelineElementAccessible final : public QAccessibleWidget
{
public:
    TimelineElementAccessible(QWidget *widget, TimelineElement &element)
        : QAccessibleWidget(widget, element.elementRole())
        , m_element(element)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            return m_element.elementValue();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return m_element.pressable() ? QStringList{pressAction()}
                                     : QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction() && m_element.pressable()) {
            m_element.press();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    TimelineElement &m_element;
};

QAccessibleInterface *timelineElementFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (auto *element = dynamic_cast<TimelineElement *>(object); widget && element) {
        return new TimelineElementAccessible(widget, *element);
    }
    return nullptr;
}

} // namespace

void installTimelineElements()
{
    static const bool installed = [] {
        QAccessible::installFactory(timelineElementFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kestio
