#pragma once

#include <QPushButton>

#include <functional>

namespace kestio {

// The editor's way back to the library: an icon-only button (chevron.backward) labelled
// and tooltipped "返回资料库", identifier "studio.backToLibrary"; a click runs `action`. Like
// every editor control it takes no keyboard focus. Main thread.
class BackToLibraryButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit BackToLibraryButton(std::function<void()> action, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    std::function<void()> m_action;
};

} // namespace kestio
