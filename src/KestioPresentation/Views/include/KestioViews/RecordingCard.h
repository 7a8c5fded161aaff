#pragma once

#include <KestioApplication/RecordingDraft.h>
#include <KestioApplication/ThumbnailImage.h>
#include <KestioViews/LibraryThumbnailButton.h>

#include <QFont>
#include <QImage>
#include <QPixmap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

class QVariantAnimation;

namespace kestio {

// One saved recording in the library grid: its poster (or the film symbol) in a
// LibraryThumbnail with the duration badge and, while it is being opened, a progress
// indicator; under it the title and the date of its last change. The whole card is the
// button that opens the recording, and one accessible element: the title as its name,
// "duration · date" as its description.
//
// A card is bound to one recording identity at a time and is reused by the grid for
// another one. Its poster is requested once per identity through the loader; when the
// identity changes or the card goes away the request's stop is asked for and a late
// result is dropped. The card keeps only the poster of its current identity. Main thread.
class RecordingCard final : public LibraryThumbnailButton
{
    Q_OBJECT

public:
    // Asks the recording library for a recording's poster; none when there is none or when
    // the stop was requested before it was ready.
    using PosterLoader = std::function<QCoro::Task<std::optional<ThumbnailImage>>(RecordingSummary,
                                                                                  std::stop_token)>;

    static constexpr int kTextSpacing = 9;
    static constexpr int kLineSpacing = 3;
    static constexpr int kTextInset = 2;
    // Room beside the text for the item's actions button.
    static constexpr int kTrailingInset = 36;

    explicit RecordingCard(PosterLoader loader, QWidget *parent = nullptr);
    ~RecordingCard() override;

    // The card's height for a width: the thumbnail, the spacing and the two text lines.
    static int heightFor(int width);

    // "mm:ss": seconds rounded half to even, minutes of at least two digits never carried
    // into hours. A duration that is not finite or negative shows as 00:00; a huge one is
    // clamped first, so no conversion leaves the integers.
    static QString durationText(double seconds);
    // The title rule of every listed recording: its name, else "录制 · %@" with its date.
    static QString title(const RecordingSummary &summary);
    // The date of the last change.
    static QString dateText(const RecordingSummary &summary);
    // "duration · date".
    static QString accessibleValue(const RecordingSummary &summary);
    // The poster's pixels wrapped without a copy; the image keeps them alive.
    static QImage posterImage(const ThumbnailImage &thumbnail);

    // Shows `summary`; a new identity drops the poster and requests its own.
    void setSummary(const RecordingSummary &summary);
    // Shows nothing and requests nothing; the pending request is stopped.
    void clear();
    const std::optional<RecordingSummary> &summary() const { return m_summary; }

    void setOpening(bool opening);
    bool opening() const { return m_opening; }

    // The poster as shown; null while there is none (the film symbol).
    const QImage &poster() const { return m_poster; }
    // Whether a poster request of the current identity is still running.
    bool posterPending() const { return m_posterPending; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }

Q_SIGNALS:
    // A secondary click, the menu key or Shift+F10: the item's actions menu at `globalPos`.
    void menuRequested(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void requestPoster();
    void stopPoster();
    void showPoster(const ThumbnailImage &thumbnail);
    void refreshTexts();
    // Fonts, elided lines and the badge, made again only when the texts, the width or
    // the fonts change, so scrolling paints without measuring.
    void layoutTexts();
    QRectF titleRect() const;
    const QPixmap &scaledPoster();
    const QPixmap &filmSymbol();

    PosterLoader m_loader;
    std::optional<RecordingSummary> m_summary;
    bool m_opening = false;
    QString m_title;
    QString m_date;
    QString m_duration;
    QFont m_titleFont;
    QFont m_captionFont;
    QString m_shownTitle;
    QString m_shownDate;
    QRectF m_titleRect;
    QRectF m_dateRect;
    QSizeF m_badgeSize;
    QImage m_poster;
    // The poster cropped and scaled to the frame at the device pixel ratio, made on demand.
    QPixmap m_scaled;
    // The film symbol as last drawn, and the colour it was drawn in.
    QPixmap m_film;
    QRgb m_filmColour = 0;
    std::stop_source m_posterStop;
    bool m_posterPending = false;
    QVariantAnimation *m_turn;
};

} // namespace kestio
