#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <unordered_map>

namespace kestio {

class StudioModel;

// The icons beside the recordable applications of the setup screen: the largest
// _NET_WM_ICON of a window of the process, else the Icon of its desktop file from the icon
// theme, else the studio's "app" symbol. Each process is read once per catalog: a new
// catalog forgets them all. Main thread (the X reads are short and happen on first paint).
class ApplicationIconCache final : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationIconCache(StudioModel &model, QObject *parent = nullptr);

    QIcon icon(std::int32_t processID);
    std::size_t cachedCount() const { return m_icons.size(); }

private:
    QIcon read(std::int32_t processID) const;

    QPointer<StudioModel> m_model;
    std::unordered_map<std::int32_t, QIcon> m_icons;
};

} // namespace kestio
