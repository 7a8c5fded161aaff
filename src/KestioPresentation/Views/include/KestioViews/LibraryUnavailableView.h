#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kestio {

// What the library shows under its grid when the list could not be read: the warning
// symbol (hidden from accessibility), "无法读取历史录屏", the failure's own text exactly as
// given (never looked up), and the button "重试" ("library.retry"). Main thread.
class LibraryUnavailableView final : public QWidget
{
    Q_OBJECT

public:
    explicit LibraryUnavailableView(QWidget *parent = nullptr);

    void setDetail(const QString &detail);
    QLabel *detailLabel() const { return m_detail; }
    QPushButton *retryButton() const { return m_retry; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_detail;
    QPushButton *m_retry;
};

} // namespace kestio
