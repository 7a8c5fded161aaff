#pragma once

#include <QWidget>

#include <vector>

class QButtonGroup;
class QToolButton;

namespace kestio {

// A row of exclusive checkable buttons, one per option, each showing its looked-up text
// key (again on a language change). setCurrent() shows a choice without a signal; chosen()
// fires only on the user's click on an enabled option other than the current one. The
// buttons take no keyboard focus, so Space and the arrows stay the editor's keys. The
// owner gives the object name (identifier) and the accessible-name key. Main thread.
class StudioSegmentedControl final : public QWidget
{
    Q_OBJECT

public:
    StudioSegmentedControl(std::vector<const char *> optionKeys,
                           const QString &identifier,
                           const char *accessibleNameKey,
                           QWidget *parent = nullptr);

    int count() const { return int(m_keys.size()); }
    // The shown option, -1 for none.
    int current() const;
    // Shows the option at `index` as chosen (-1: none) without emitting chosen().
    void setCurrent(int index);
    void setOptionEnabled(int index, bool enabled);
    bool isOptionEnabled(int index) const;
    QToolButton *button(int index) const;

Q_SIGNALS:
    // The user clicked the enabled option at `index`, which was not the current one; it is
    // shown as chosen already (an owner that refuses the choice calls setCurrent() back).
    void chosen(int index);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void showCurrent(int index);

    std::vector<const char *> m_keys;
    const char *m_accessibleNameKey;
    QButtonGroup *m_group = nullptr;
    std::vector<QToolButton *> m_buttons;
    QWidget *m_groove = nullptr;
    int m_current = -1;
};

} // namespace kestio
