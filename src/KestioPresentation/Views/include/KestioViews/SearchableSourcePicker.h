#pragma once

#include <KestioViews/SourceOption.h>

#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace kestio {

class StudioListEmptyState;
class SourceMatchModel;

// The icon of the running application with a process id; a null icon when there is none.
using ApplicationIconProvider = std::function<QIcon(std::int32_t processID)>;

// The pop-over of a source picker: a search field over a filtered list whose first row
// chooses nothing, operated from the field by the arrows, Return and Escape. A Qt::Popup,
// 320 pixels wide, closed by a click outside it. Each opening starts with an empty search and
// the highlight on the current choice. Main thread.
class SourcePickerMenu final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kRowHeight = 30;
    static constexpr int kMaximumListHeight = 240;

    SourcePickerMenu(const char *placeholderKey,
                     const char *searchPromptKey,
                     ApplicationIconProvider icons,
                     QWidget *parent = nullptr);
    ~SourcePickerMenu() override;

    // Shows the menu under `anchor` over these options, highlighting the current entry.
    void open(const SourceOptionList *options, std::optional<SourceID> selection, QWidget *anchor);

    const std::vector<SourceMatch> &matches() const;
    int highlighted() const;
    QString query() const;

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    StudioListEmptyState *emptyState() const { return m_empty; }

Q_SIGNALS:
    // A row was picked (none for the none row); the menu has closed.
    void chosen(std::optional<SourceID> id);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void search(const QString &query);
    void highlight(int row);
    void choose(int row);
    void fitList();
    void retranslate();

    const char *m_searchPromptKey;
    const SourceOptionList *m_options = nullptr;
    std::optional<SourceID> m_selection;
    SourceMatchModel *m_model;
    QLineEdit *m_search;
    QStackedWidget *m_body;
    QListView *m_list;
    StudioListEmptyState *m_empty;
};

// The labelled button of a source picker: the chosen option's icon and title (elided in the
// middle), or the placeholder, and an up-down chevron. Return and Space press it. Main thread.
class SourcePickerButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit SourcePickerButton(QWidget *parent = nullptr);

    void setContent(QIcon icon, QString title);
    const QString &title() const { return m_title; }
    bool hasIcon() const { return !m_icon.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QIcon m_icon;
    QString m_title;
};

// A labelled button that chooses one window or one application out of a possibly long
// list through its SourcePickerMenu. It only reports what the user picked
// (selectionChosen); its owner writes the choice and hands it back with setSelection.
// A picker disabled while its menu is open closes the menu. Main thread.
class SearchableSourcePicker final : public QWidget
{
    Q_OBJECT

public:
    struct Texts
    {
        const char *label = "";
        // Shown on the button when nothing is chosen, and as the none row's title.
        const char *placeholder = "";
        const char *searchPrompt = "";
    };

    SearchableSourcePicker(Texts texts,
                           const QString &identifier,
                           ApplicationIconProvider icons,
                           QWidget *parent = nullptr);

    // Folds the titles again only when the list differs from the one shown.
    void setOptions(std::vector<SourceOption> options);
    void setSelection(std::optional<SourceID> id);
    const SourceOptionList &options() const { return m_options; }
    std::optional<SourceID> selection() const { return m_selection; }

    bool isOpen() const;
    void open();

    QLabel *label() const { return m_label; }
    SourcePickerButton *button() const { return m_button; }
    SourcePickerMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void selectionChosen(std::optional<SourceID> id);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showChoice();
    void retranslate();

    Texts m_texts;
    ApplicationIconProvider m_icons;
    SourceOptionList m_options;
    std::optional<SourceID> m_selection;
    QLabel *m_label;
    SourcePickerButton *m_button;
    SourcePickerMenu *m_menu;
};

} // namespace kestio
