#include <KestioDomain/Json.h>
#include <KestioViews/EditorShortcuts.h>

#include <QAction>
#include <QByteArray>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QSettings>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace kestio {

namespace {

struct ActionRow
{
    EditorAction action;
    const char *rawValue;
    const char *title;
    const char16_t *key;
    std::uint64_t modifiers;
};

constexpr std::array<ActionRow, 7> kActionRows = {{
    {EditorAction::PlayPause, "playPause", QT_TRANSLATE_NOOP("Kestio", "播放或暂停"), u" ", 0},
    {EditorAction::PreviousFrame, "previousFrame", QT_TRANSLATE_NOOP("Kestio", "上一帧"), u"←", 0},
    {EditorAction::NextFrame, "nextFrame", QT_TRANSLATE_NOOP("Kestio", "下一帧"), u"→", 0},
    {EditorAction::Undo,
     "undo",
     QT_TRANSLATE_NOOP("Kestio", "撤销"),
     u"z",
     EditorShortcut::kCommand},
    {EditorAction::Redo,
     "redo",
     QT_TRANSLATE_NOOP("Kestio", "重做"),
     u"z",
     EditorShortcut::kShift | EditorShortcut::kCommand},
    {EditorAction::SelectAll,
     "selectAll",
     QT_TRANSLATE_NOOP("Kestio", "全选素材"),
     u"a",
     EditorShortcut::kCommand},
    {EditorAction::DeleteSelection,
     "deleteSelection",
     QT_TRANSLATE_NOOP("Kestio", "删除选区"),
     u"⌫",
     0},
}};

const ActionRow &row(EditorAction action)
{
    return kActionRows[static_cast<std::size_t>(action)];
}

// The keys Qt names itself: arrows, both deletes and the function keys.
std::optional<QString> specialKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return QStringLiteral("⌫");
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    }
    return std::nullopt;
}

// Qt's other named keys (Escape, Tab, Return, Home, the page keys, media keys…).
bool isOtherNamedKey(int key)
{
    return key >= Qt::Key_Escape && key < Qt::Key_unknown;
}

std::optional<QString> characterKey(char32_t character)
{
    const char32_t scalar = QChar::toLower(character);
    if (scalar > 0x10FFFF || QChar::isSurrogate(scalar) || QChar::isNonCharacter(scalar)) {
        return std::nullopt;
    }
    const QChar::Category category = QChar::category(scalar);
    if (category == QChar::Other_Control || category == QChar::Other_PrivateUse) {
        return std::nullopt;
    }
    if (QChar::requiresSurrogates(scalar)) {
        return QString::fromUcs4(&scalar, 1);
    }
    return QString(QChar(static_cast<char16_t>(scalar)));
}

// A menu's key combination in the stored form; Qt's letter keys carry no case, so an
// upper-case letter is Shift held.
std::optional<EditorShortcut> storedForm(QKeyCombination combination)
{
    const std::uint64_t modifiers = EditorShortcut::modifierBits(combination.keyboardModifiers());
    const int key = combination.key();
    if (std::optional<QString> special = specialKey(key)) {
        return EditorShortcut{*special, modifiers};
    }
    if (key <= 0 || isOtherNamedKey(key) || key == Qt::Key_unknown) {
        return std::nullopt;
    }
    if (std::optional<QString> character = characterKey(static_cast<char32_t>(key))) {
        return EditorShortcut{*character, modifiers};
    }
    return std::nullopt;
}

bool menuUses(const QWidget *menu, const EditorShortcut &shortcut)
{
    for (const QAction *action : menu->actions()) {
        if (const QMenu *submenu = action->menu()) {
            if (menuUses(submenu, shortcut)) {
                return true;
            }
            continue;
        }
        for (const QKeySequence &sequence : action->shortcuts()) {
            // The first chord alone is taken by Qt's shortcut map as a partial match.
            if (sequence.isEmpty()) {
                continue;
            }
            if (storedForm(sequence[0]) == shortcut) {
                return true;
            }
        }
    }
    return false;
}

EditorShortcut shortcutFromJson(const Json &value)
{
    const Json &object = json::requireObject(value, "shortcut");
    return EditorShortcut{
        QString::fromStdString(json::toString(json::requireMember(object, "key"), "key")),
        json::toUnsigned(json::requireMember(object, "modifiers"),
                         std::numeric_limits<std::uint64_t>::max(),
                         "modifiers")};
}

std::map<std::string, EditorShortcut> readOverrides(const QVariant &stored)
{
    std::map<std::string, EditorShortcut> overrides;
    if (stored.typeId() != QMetaType::QByteArray) {
        return overrides;
    }
    const QByteArray bytes = stored.toByteArray();
    try {
        const Json document = parseJson(std::string_view(bytes.constData(), bytes.size()));
        for (const auto &[name, value] : json::requireObject(document, "shortcuts").items()) {
            overrides.emplace(name, shortcutFromJson(value));
        }
    } catch (const JsonError &) {
        overrides.clear();
    }
    return overrides;
}

} // namespace

const char *rawValue(EditorAction action)
{
    return row(action).rawValue;
}

std::optional<EditorAction> editorActionFromRawValue(std::string_view text)
{
    for (const ActionRow &entry : kActionRows) {
        if (text == entry.rawValue) {
            return entry.action;
        }
    }
    return std::nullopt;
}

const char *title(EditorAction action)
{
    return row(action).title;
}

EditorShortcut EditorShortcut::defaultFor(EditorAction action)
{
    return EditorShortcut{QString::fromUtf16(row(action).key), row(action).modifiers};
}

std::uint64_t EditorShortcut::modifierBits(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t bits = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        bits |= kShift;
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        bits |= kControl;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        bits |= kOption;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        bits |= kCommand;
    }
    return bits;
}

std::optional<EditorShortcut> EditorShortcut::fromKeyPress(const EditorKeyPress &press)
{
    const std::uint64_t modifiers = modifierBits(press.modifiers);
    if (std::optional<QString> special = specialKey(press.key)) {
        return EditorShortcut{*special, modifiers};
    }
    if (isOtherNamedKey(press.key) || !press.unshifted) {
        return std::nullopt;
    }
    if (std::optional<QString> character = characterKey(*press.unshifted)) {
        return EditorShortcut{*character, modifiers};
    }
    return std::nullopt;
}

QString EditorShortcut::displayName(const AppLanguage &language) const
{
    QString name;
    if (modifiers & kControl) {
        name += QStringLiteral("Meta+");
    }
    if (modifiers & kCommand) {
        name += QStringLiteral("Ctrl+");
    }
    if (modifiers & kOption) {
        name += QStringLiteral("Alt+");
    }
    if (modifiers & kShift) {
        name += QStringLiteral("Shift+");
    }
    if (key == QStringLiteral(" ")) {
        name += language.text(QT_TRANSLATE_NOOP("Kestio", "空格"));
    } else {
        name += key.toUpper();
    }
    return name;
}

bool EditorShortcut::conflictsWithMenu(const QWidget *menu) const
{
    if (!menu) {
        return false;
    }
    const EditorShortcut exempt[] = {defaultFor(EditorAction::Undo),
                                     defaultFor(EditorAction::Redo),
                                     defaultFor(EditorAction::SelectAll)};
    for (const EditorShortcut &shortcut : exempt) {
        if (shortcut == *this) {
            return false;
        }
    }
    return menuUses(menu, *this);
}

EditorShortcuts::EditorShortcuts(QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_overrides(readOverrides(settings.value(QString::fromLatin1(kSettingsKey))))
{
    resolve();
    for (std::size_t i = 0; i < m_effective.size(); ++i) {
        for (std::size_t j = i + 1; j < m_effective.size(); ++j) {
            if (m_effective[i] == m_effective[j]) {
                m_overrides.clear();
                resolve();
                return;
            }
        }
    }
}

EditorShortcuts &EditorShortcuts::shared()
{
    static QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
    static EditorShortcuts store(settings);
    return store;
}

EditorShortcut EditorShortcuts::operator[](EditorAction action) const
{
    return m_effective[static_cast<std::size_t>(action)];
}

std::optional<EditorAction> EditorShortcuts::actionFor(const EditorShortcut &shortcut) const
{
    for (const EditorAction action : kAllEditorActions) {
        if (m_effective[static_cast<std::size_t>(action)] == shortcut) {
            return action;
        }
    }
    return std::nullopt;
}

void EditorShortcuts::resolve()
{
    for (const EditorAction action : kAllEditorActions) {
        const auto found = m_overrides.find(rawValue(action));
        m_effective[static_cast<std::size_t>(action)] =
            found != m_overrides.end() ? found->second : EditorShortcut::defaultFor(action);
    }
}

bool EditorShortcuts::assign(const EditorShortcut &shortcut, EditorAction action)
{
    const std::optional<EditorAction> holder = actionFor(shortcut);
    if (holder && *holder != action) {
        return false;
    }
    if (shortcut == EditorShortcut::defaultFor(action)) {
        m_overrides.erase(rawValue(action));
    } else {
        m_overrides.insert_or_assign(rawValue(action), shortcut);
    }
    resolve();
    Q_EMIT changed();
    write();
    return true;
}

void EditorShortcuts::restoreDefaults()
{
    m_overrides.clear();
    resolve();
    Q_EMIT changed();
    m_settings.remove(QString::fromLatin1(kSettingsKey));
}

void EditorShortcuts::write()
{
    Json document = Json::object();
    for (const auto &[name, shortcut] : m_overrides) {
        document[name] =
            Json{{"key", shortcut.key.toStdString()}, {"modifiers", shortcut.modifiers}};
    }
    std::string text;
    try {
        text = writeJson(document);
    } catch (const JsonError &) {
        return;
    }
    m_settings.setValue(QString::fromLatin1(kSettingsKey),
                        QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace kestio
