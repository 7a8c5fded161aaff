#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace kestio {

// The title block at the top of a workspace: the title in sectionTitle at its full size and,
// when given, a one-line caption detail elided in the middle with the whole detail as its
// tooltip. The title is a text key, looked up again on every language change; the detail
// is outside text, shown plain. Main thread.
class StudioWorkspaceTitle final : public QWidget
{
    Q_OBJECT

public:
    explicit StudioWorkspaceTitle(const char *titleKey,
                                  std::optional<QString> detail = std::nullopt,
                                  QWidget *parent = nullptr);

    void setTitleKey(const char *titleKey);
    void setDetail(std::optional<QString> detail);
    const std::optional<QString> &detail() const { return m_detail; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detailLabel; }

    // Wide enough for the whole detail; never narrower than the title.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void elideDetail();
    void restyle();

    const char *m_titleKey;
    std::optional<QString> m_detail;
    QLabel *m_title;
    QLabel *m_detailLabel;
};

} // namespace kestio
