#include <KestioViews/WindowKeyCommands.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace kestio {

class WindowKeyCommands::Filter final : public QObject
{
public:
    explicit Filter(WindowKeyCommands *host)
        : m_host(host)
    {}

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
            return false;
        }
        if (!m_host) {
            return false;
        }
        return m_host->handle(receiver, static_cast<QKeyEvent &>(*event));
    }

private:
    QPointer<WindowKeyCommands> m_host;
};

namespace {

bool isTextEditor(const QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget)) {
        return true;
    }
    if (const auto *spinBox = qobject_cast<const QAbstractSpinBox *>(widget)) {
        return !spinBox->isReadOnly();
    }
    if (const auto *comboBox = qobject_cast<const QComboBox *>(widget)) {
        return comboBox->isEditable();
    }
    return false;
}

// A key event reaches the window's QWindow first, then its focus widget, then that
// widget's parents while none takes it; the parents' turns are no new key.
bool isFirstReceiver(QObject *receiver, const QWidget *window)
{
    if (receiver->isWindowType()) {
        return receiver == window->windowHandle();
    }
    const QWidget *focus = QApplication::focusWidget();
    return receiver == (focus ? focus : window);
}

} // namespace

WindowKeyCommands::WindowKeyCommands(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("windowKeyCommands"));
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

WindowKeyCommands::~WindowKeyCommands()
{
    uninstall();
}

void WindowKeyCommands::setHandler(std::optional<Handler> handler)
{
    m_handler = std::move(handler);
}

void WindowKeyCommands::setKeyboardLayout(KeyboardLayout layout)
{
    m_layout = std::move(layout);
}

EditorKeyPress WindowKeyCommands::keyPress(const QKeyEvent &event) const
{
    EditorKeyPress press;
    press.key = event.key();
    press.modifiers = event.modifiers();
    press.autoRepeat = event.isAutoRepeat();
    if (m_layout && event.nativeScanCode() != 0) {
        press.unshifted = m_layout(event.nativeScanCode());
    }
    // Without the layout, Qt's key code of a character key is its upper-case form.
    if (!press.unshifted && press.key > 0 && press.key < Qt::Key_Escape) {
        press.unshifted = QChar::toLower(static_cast<char32_t>(press.key));
    }
    return press;
}

bool WindowKeyCommands::offersKeysOf(QObject *receiver) const
{
    const QWidget *own = window();
    if (!isFirstReceiver(receiver, own) || QApplication::activeWindow() != own) {
        return false;
    }
    // A modal window shown over this one: application-modal, or window-modal for it.
    if (const QWindow *modal = QGuiApplication::modalWindow()) {
        if (modal->modality() == Qt::ApplicationModal) {
            return false;
        }
        for (const QWindow *parent = modal->transientParent(); parent;
             parent = parent->transientParent()) {
            if (parent == own->windowHandle()) {
                return false;
            }
        }
    }
    return !isTextEditor(QApplication::focusWidget());
}

bool WindowKeyCommands::handle(QObject *receiver, QKeyEvent &event)
{
    if (!m_handler) {
        return false;
    }
    const Offer offer{event.type(),
                      event.key(),
                      event.modifiers(),
                      event.isAutoRepeat(),
                      event.nativeScanCode(),
                      event.timestamp()};
    // One key event is offered to the window, then to its focus widget and that widget's
    // parents: it is judged once.
    if (m_lastEvent == &event && m_last && m_last->offer == offer) {
        return false;
    }
    // The key press that follows a shortcut override is the same key, judged with it.
    std::optional<Matched> matched;
    if (m_last && offer.type == QEvent::KeyPress && m_last->offer.type == QEvent::ShortcutOverride
        && m_last->offer.sameKey(offer)) {
        matched = Matched{offer, m_last->press, m_last->matches};
    } else {
        if (!offersKeysOf(receiver)) {
            return false;
        }
        const EditorKeyPress press = keyPress(event);
        matched = Matched{offer, press, m_handler->matches(press)};
    }
    m_last = matched;
    m_lastEvent = &event;
    if (!matched->matches) {
        return false;
    }
    event.accept();
    // Taken: no other receiver sees this event, and a later one is judged anew.
    m_last.reset();
    m_lastEvent = nullptr;
    if (offer.type == QEvent::KeyPress) {
        m_handler->perform(matched->press);
    } else {
        m_last = matched;
    }
    return true;
}

void WindowKeyCommands::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    install();
}

void WindowKeyCommands::hideEvent(QHideEvent *event)
{
    uninstall();
    QWidget::hideEvent(event);
}

void WindowKeyCommands::install()
{
    if (!m_filter) {
        m_filter = new Filter(this);
        qApp->installEventFilter(m_filter);
    }
}

void WindowKeyCommands::uninstall()
{
    if (m_filter) {
        qApp->removeEventFilter(m_filter);
        delete m_filter;
        m_filter = nullptr;
    }
}

} // namespace kestio
