#pragma once

#include <KestioApplication/RecordingDraft.h>
#include <KestioViews/RecordingCard.h>

#include <QIcon>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QAbstractScrollArea;
class QMenu;
class QToolButton;

namespace kestio {

class LibraryBusyIndicator;
class LibraryUnavailableView;
class StudioModel;

// Where the library's cells go for a width: as many columns of at least 248 px with 18
// between them as fit, never fewer than one, sharing the width equally; 24 between rows.
// Cell 0 is the new-recording tile (as high as a card's thumbnail), cells 1… the cards.
struct LibraryGridLayout
{
    static constexpr int kMinimumColumnWidth = 248;
    static constexpr int kColumnSpacing = 18;
    static constexpr int kRowSpacing = 24;

    int width = 0;
    int columns = 1;
    int tileHeight = 0;
    int cardHeight = 0;

    static int columnsFor(int width);
    static LibraryGridLayout forWidth(int width);

    QRect cell(int index, int cells) const;
    // The height of `cells` cells, 0 for none.
    int height(int cells) const;
    // The cells whose rows meet the band from `top` to `bottom`: [first, last).
    std::pair<int, int> cellsBetween(int top, int bottom, int cells) const;

private:
    int rowHeight(int row, int cells) const;
    int rowTop(int row, int cells) const;
};

// The scrolled content of the library screen: the grid of the new-recording tile and the
// recording cards, and under it the list state (a progress indicator before the first
// list, the unavailable placeholder after a failed one, nothing after a success).
//
// Cards exist only for the rows in view (and the one with keyboard focus); scrolling
// rebinds the cards of rows that left to rows that came, so a card changes identity and
// a large library costs one card and one poster request per visible cell. A card keeps
// its identity while it stays in view, whatever else changes in the list. Reads the
// controller's list and opening state; every action goes to the screen's callbacks.
// Main thread.
class RecordingGrid final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> newRecording;
        std::function<void(const RecordingSummary &)> open;
        std::function<void(const RecordingSummary &)> rename;
        std::function<void(const RecordingSummary &)> remove;
        std::function<void()> retry;
    };

    // The padding around the grid inside the scroll view, and the gap to the list state.
    static constexpr int kInset = 4;
    static constexpr int kStateSpacing = 18;
    static constexpr int kActionsSize = 28;

    RecordingGrid(const StudioModel &model,
                  RecordingCard::PosterLoader loader,
                  Actions actions,
                  QWidget *parent = nullptr);
    ~RecordingGrid() override;

    // The scroll area whose viewport decides which rows are in view.
    void setScrollArea(QAbstractScrollArea *area);

    // Re-reads the controller's list, or its opening recording.
    void refreshList();
    void refreshOpening();

    const LibraryGridLayout &layoutMetrics() const { return m_layout; }
    QAbstractButton *tile() const { return m_tile; }
    // The cards bound now, in grid order.
    std::vector<RecordingCard *> cards() const;
    RecordingCard *card(const RecordingID &id) const;
    QToolButton *actionsButton(const RecordingID &id) const;
    // The menu of the last item whose actions were asked for.
    QMenu *menu() const { return m_menu; }
    LibraryBusyIndicator *loadingIndicator() const { return m_loading; }
    LibraryUnavailableView *unavailableView() const { return m_unavailable; }

    // Opens the recording actions of `summary` at `globalPos`; the menu does not block.
    void showMenu(const RecordingSummary &summary, QPoint globalPos);
    // Scrolls cell `index` into view and gives it keyboard focus.
    void focusCell(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Cell
    {
        RecordingCard *card = nullptr;
        QToolButton *actions = nullptr;
    };

    const std::vector<RecordingSummary> *summaries() const;
    int cellCount() const;
    // The cell holding keyboard focus: 0 the tile, 1… a card; none elsewhere.
    std::optional<int> focusedCell() const;
    void placeCells();
    void placeListState(const LibraryGridLayout &layout);
    Cell takeCell();
    // Frees every bound cell whose identity `kept` refuses.
    void releaseCellsExcept(const std::function<bool(const RecordingID &)> &kept);
    void bind(Cell &cell, const RecordingSummary &summary);
    void retranslate();
    // The canvas behind the cards (opaque, so a scroll moves pixels instead of repainting)
    // and the actions symbol in the accent colour.
    void restyle();
    void relayout();

    const StudioModel &m_model;
    RecordingCard::PosterLoader m_loader;
    Actions m_actions;
    QAbstractScrollArea *m_scroll = nullptr;
    QAbstractButton *m_tile;
    LibraryBusyIndicator *m_loading;
    LibraryUnavailableView *m_unavailable;
    QMenu *m_menu;
    // Bound cells by identity, and the unbound ones waiting to be reused.
    std::map<RecordingID, Cell> m_bound;
    std::vector<Cell> m_spare;
    // Index of each identity in the current list.
    std::map<RecordingID, int> m_index;
    LibraryGridLayout m_layout;
    QIcon m_actionsIcon;
};

} // namespace kestio
