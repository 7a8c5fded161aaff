#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>

namespace kestio {

// A painted part of the timeline as assistive technologies read it: its role, its value
// and, for clips, the press that selects them.
class TimelineElement
{
public:
    virtual ~TimelineElement() = default;
    virtual QAccessible::Role elementRole() const = 0;
    virtual QString elementValue() const = 0;
    virtual void press() {}
    virtual bool pressable() const { return false; }
};

// Makes the timeline's elements readable; once per process, before the first is shown.
void installTimelineElements();

} // namespace kestio
