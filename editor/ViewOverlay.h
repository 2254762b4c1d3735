#pragma once

#include <QRect>
#include <QRegion>
#include <functional>

class QPainter;

namespace tessvale {

// Something the map view draws over the picture, after it: the cells a press would paint, a
// selection, a stamp being placed. An overlay knows cells; the view gives it the zoom. It is
// never drawn into mapImage, so neither a saved file nor an export ever holds it.
//
// An overlay is one class; MapView::addOverlay shows it, drawn in the order added, and the
// preview outline over them all.
class ViewOverlay {
public:
    ViewOverlay() = default;
    virtual ~ViewOverlay() = default;
    ViewOverlay(const ViewOverlay&) = delete;
    ViewOverlay& operator=(const ViewOverlay&) = delete;

    // The image pixels it draws on, at zoom pixels a cell; empty while it shows nothing.
    virtual QRegion region(int zoom) const = 0;
    // Draws its part within exposed (image pixels). The painter works in image pixels and
    // is clipped to the picture.
    virtual void paint(QPainter& painter, int zoom, const QRect& exposed) const = 0;

protected:
    // After what it shows changed: the view repaints where it was and where it is now.
    void changed() const {
        if (changed_) {
            changed_();
        }
    }

private:
    friend class MapView;
    std::function<void()> changed_;
};

}  // namespace tessvale
