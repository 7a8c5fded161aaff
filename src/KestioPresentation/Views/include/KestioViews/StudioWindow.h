#pragma once

#include <KestioViews/StudioViewServices.h>

#include <QMainWindow>

namespace kestio {

class StudioApplicationMenu;
class StudioModel;
class StudioView;

// The studio's main window ("studio", titled "Kestio"): the application menu in its menu
// bar and a StudioView as its content, at its default size on the primary screen. Closing
// it deletes it and its content; the scenes make a fresh one on the next reopen.
// Main thread; owns its menu and content.
class StudioWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize kMinimumSize{830, 610};
    static constexpr QSize kDefaultSize{1040, 710};

    StudioWindow(StudioModel &model, StudioViewServices services, QWidget *parent = nullptr);

    StudioView *view() const { return m_view; }
    StudioApplicationMenu *applicationMenu() const { return m_menu; }

    // Shows the window (centred on the primary screen the first time), raises and
    // activates it; a window manager may refuse the last two.
    void present();

private:
    StudioView *m_view;
    StudioApplicationMenu *m_menu;
    bool m_placed = false;
};

} // namespace kestio
